-- The stand-in registry as --init creates it: the schema and the system
-- data a fresh registry starts with.

CREATE TABLE SYSINFO (ONE INTEGER PRIMARY KEY CHECK (ONE = 1), RegionCD SMALLINT, OrgName VARCHAR(64),
  CurrYear SMALLINT, MapNumberTP SMALLINT, BoolValues INTEGER, SuppInfo BLOB, DBCD INTEGER, LocDBCD SMALLINT,
  BasicLocDB BOOLEAN, DBVERINFO INTEGER);

CREATE TABLE USERINFO (CD SMALLINT PRIMARY KEY, UType SMALLINT, USysOpt INTEGER, UFIO VARCHAR(38),
  UName VARCHAR(31) UNIQUE, PwdSalt BLOB, PwdHash BLOB, BoundMac VARCHAR(17));

CREATE TABLE CLIENT_ERRORS (At DOUBLE, UserCd SMALLINT, SessionIndex SMALLINT, Text VARCHAR(4000),
  ErrorCode INTEGER, DBCD INTEGER, PatientCD INTEGER);

INSERT INTO SYSINFO (ONE, RegionCD, OrgName, CurrYear, MapNumberTP, BoolValues, SuppInfo, DBCD, LocDBCD,
  BasicLocDB, DBVERINFO)
VALUES (1, 50, 'Областной онкологический диспансер', 2026, 1, 0, NULL, 838860800, 1, 1, 0);
