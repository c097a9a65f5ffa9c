#pragma once
// The catalogue of the application server's custom methods: dispatch
// number, name, parameters and function result. It is the one table the
// method names used in code (ZDisp::Login) and the signatures checked on
// both sides of the connection are made from.
//
// Parameters are written "TYPE Name" in call order, in-parameters before
// "->" and out-parameters after it. Types: I Integer, S SmallInt, Y Byte,
// B Boolean, D Double, W WideString, X byte array, PX packed wide string,
// V any value, VA array of variants, NA numeric array; "?" allows null.
#include <QtGlobal>

// clang-format off
#define VM_DISP_METHODS(X) \
    /* Login and session */ \
    X(345, SetClientInfo, "V ClientInfo -> I Code, W Text", "") \
    X(314, GetLoginKeys, "-> PX KeyText, PX Prefix", "") \
    X(337, Login, "PX User, PX Password, PX SessionKey, PX Mac, I Restart, V ClientInfo -> I UserCode, B UserArea, B DataEncryption, B Admin, V Reply, I Code, W Text", "") \
    X(322, GetKeyPrefix, "", "PX") \
    X(330, CheckClientState, "-> I Code", "") \
    X(312, CheckSession, "I UserCode -> I Code, W Text", "B") \
    X(313, GetServerNow, "-> D DateTime", "") \
    X(23, LogClientError, "D Date, D Time, W Text, I ErrorCode, I DBCD, I PatientCD -> I Code", "") \
    X(335, GetServerInfo, "-> W FileVersion, W ProductVersion, I Platform, I Product, W Reserved1, I Build, I Reserved2, W Reserved3", "") \
    /* Update download */ \
    X(342, Update_Open, "I ChunkSize -> I TotalSize, I Code, W Text", "") \
    X(344, Update_ReadChunk, "-> X Data, I Count, I Code, W Text", "") \
    X(343, Update_Close, "-> I Code, W Text", "") \
    /* Patient card */ \
    X(1, Patient_Open, "I DBCD, I PatientCD, B Edit -> I ChangedRefs, I Code, W Text", "") \
    X(2, Patient_Close, "I DBCD, I PatientCD, B Edit -> I Code", "") \
    X(3, Patient_Delete, "I DBCD, I PatientCD -> I Code, W Text", "") \
    X(4, Patient_NewKey, "-> I DBCD, I PatientCD, I Code, W Text", "") \
    X(5, MapNumberAuto_New, "Y ShortYear -> I NewNumber, I Code", "") \
    X(6, MapNumberAuto_Max, "Y ShortYear -> I MaxNumber, I Code", "") \
    X(7, Patient_SaveId, "X? DeltaId, X? DeltaPatient -> I Code, W Text", "") \
    X(21, MapNumberAuto_IsFree, "I Number", "B") \
    X(373, Patient_SaveAll, "VA Packets -> I Code, W Text", "") \
    /* Working list and search */ \
    X(9, WL_Prepare, "I LoadKind, NA? Codes -> I Code, W Text", "") \
    X(42, WL_PrepareSQL, "W SqlText", "") \
    X(47, WL_PrepareCodes, "W Codes", "") \
    X(46, PrintWL_Prepare, "W Codes", "") \
    X(20, FindPatient_Prepare, "X Condition", "") \
    X(22, IdCheck_Prepare, "X Filter", "") \
    X(321, Patient_CanTake, "I DBCD, I PatientCD -> I Code, W Text", "B") \
    /* User references, vocabularies, templates */ \
    X(37, RefUser_BeginEdit, "I RefNo -> I Code", "") \
    X(38, RefUser_EndEdit, "I RefNo -> I Code", "") \
    X(41, RefUser_GetChanged, "I RefNo -> I ChangedMask, I Code", "") \
    X(10, RefUser_Apply, "I RefNo, X Delta -> I Code, W Text", "") \
    X(350, RefUserZRef_Apply, "I RefNo, X Delta -> I Code, W Text", "") \
    X(11, RefUser_CanDelete, "I RefNo, I CD", "B") \
    X(351, RefUserZRef_Delete, "I RefNo, I CD -> I Code, W Text", "") \
    X(39, DeleteMode_On, "-> I Code", "") \
    X(40, DeleteMode_Off, "-> I Code", "") \
    X(323, RefUser_NewCounterKey, "I RefNo -> I NewCode, I Code, W Text", "") \
    X(347, RefUserZRef_NewCounterKey, "I RefNo -> I NewCode, I Code, W Text", "") \
    X(348, RefUserZRef_Open, "I RefNo -> I Code, W Text", "") \
    X(349, RefUserZRef_Close, "-> I Code, W Text", "") \
    X(361, SysData_Get, "I PacketNo -> X DataPacket, I Code, W Text", "") \
    X(371, RefUserData_Load, "I RowCode -> X Data, I Code, W Text", "") \
    X(372, RefUserData_Save, "I RowCode, X Data -> I Code, W Text", "") \
    X(24, Voc_LoadData, "I DTCD, I CD -> X Data, I Code", "") \
    X(25, Voc_SaveData, "I DTCD, I CD, X Data -> I Code", "") \
    X(26, RTmp_Load, "I CD -> I Tp, I GAccess, X Name, X Data", "") \
    X(27, RTmp_GetType, "I CD", "I") \
    /* Users, options, history, connected users */ \
    X(15, UserData_Begin, "", "") \
    X(16, UserData_End, "", "") \
    X(324, UserArea_Begin, "I UserCode", "") \
    X(325, UserArea_End, "", "") \
    X(17, User_Add, "S UType, I Rights, NA? Areas, PX FIO, PX Login, PX Password, I Region, S DefaultMode, B Replace -> I NewCode, I Code, W Text", "") \
    X(36, User_Save, "I UserCode, S UType, I Rights, NA? Areas, PX FIO, PX Login, PX Password -> I Code, W Text", "") \
    X(18, User_Delete, "I UserCode, PX Login -> I Code, W Text", "") \
    X(306, UserOpt_Save, "X Delta, PX? Password -> I Code, W Text", "") \
    X(302, UserHist_Save, "X Delta -> I Code, W Text", "") \
    X(346, Users_GetState, "W Filter -> X List, I Count, I Code, W Text", "") \
    X(376, User_Close, "I UserIndex, W Message -> I Code, W Text", "") \
    /* System data and population */ \
    X(307, SysInfo_Save, "X? Delta, I RegionCD, B FirstTimeRegion -> I Code, W Text", "") \
    X(28, PopYear_Add, "I Year -> I Code, W Text", "") \
    X(29, PopYear_Delete, "I Year -> I Code, W Text", "") \
    X(30, PopYear_Select, "I Year", "") \
    X(301, PopData_Save, "X? DeltaPopInfo, X? DeltaPopData -> I Code, W Text", "") \
    /* Reports, query lists, analytic tables */ \
    X(31, Rep_F7_Calc, "I Year, I Territory, I Region, V Areas, V Institutions, VA Options -> NA TemplateResult, NA Table2100, I Code, W Text", "") \
    X(32, Rep_F35_Calc, "I Year, I Territory, I Region, V Areas, V Institutions, B ObsIgnore, VA Options -> NA TemplateResult, NA Table2110, NA Table2120, NA Table2210, NA Table2310, I Code, W Text", "") \
    X(44, Rep_RT_Calc, "I Year, I Territory, I Region, V Areas, VA Options -> NA Crude, NA Standardised, I Code, W Text", "") \
    X(338, Rep_F7_QueryCell, "I Year, I Territory, I Region, V Areas, V Institutions, VA Options, I Table, I Column, I Row -> V Codes, I Code, W Text", "") \
    X(45, Rep_F35_QueryCell, "I Year, I Territory, I Region, V Areas, V Institutions, B ObsIgnore, VA Options, I Table, I Column, I Row -> V Codes, I Code, W Text", "") \
    X(331, Rep_AB_Calc, "I Kind, I RowType, I LastColumn, I Region, V Territory, V Localisation, V Period, V Sex, V Age, V AreaType, V Stage, V CalcDate, VA Options -> VA Result, I Code, W Text", "") \
    X(319, Rep_OW_Calc, "S BegSDate, S EndSDate, V Users -> I Code, W Text", "") \
    X(304, QL_Count, "W SqlText -> I Count, I Code, W Text", "") \
    X(308, Rep_Prep1_Prepare, "W JoinWhere1, W JoinWhere2 -> I Code, W Text", "") \
    X(305, Rep_Prep2_Prepare, "W JoinWhere1, W JoinWhere2 -> I Code, W Text", "") \
    X(328, OLAP_Prepare, "W SqlText -> I Code, W Text", "")

// clang-format on
// The methods by name: ZDisp::Patient_Open is 1.
namespace ZDisp {
enum : qint32 {
#define VM_DISP_ENUMERATOR(id, name, params, result) name = id,
    VM_DISP_METHODS(VM_DISP_ENUMERATOR)
#undef VM_DISP_ENUMERATOR
};
} // namespace ZDisp
