-- Report lines and stored report templates of the statistical forms. Each
-- line belongs to one form (7 form No. 7 table 2000, 35 form No. 35 with its
-- part 1 to 3, 3 the rates) and counts the tumours whose topography code
-- (the ICD-10 code without its letter and point: C16.9 is 1609) lies in
-- TopFrom..TopTo, of patients of the line's sex (0 both). The stored
-- templates RTMPS list these lines; a template's DataVL is built from them
-- when the row has none.

CREATE TABLE REPLINE (Form SMALLINT NOT NULL, Part SMALLINT NOT NULL, CD SMALLINT NOT NULL, Ord SMALLINT NOT NULL,
  RowNum VARCHAR(8), Name VARCHAR(100), Sex SMALLINT, MKB9 VARCHAR(32), MKB10 VARCHAR(32), TopFrom SMALLINT,
  TopTo SMALLINT, NoCalc SMALLINT NOT NULL DEFAULT 0, PRIMARY KEY (Form, Part, CD));

CREATE TABLE RTMPS (CD SMALLINT PRIMARY KEY, Tp SMALLINT, GAccess SMALLINT, Name VARCHAR(64), ID VARCHAR(8),
  Form SMALLINT, DataVL BLOB);
INSERT INTO RTMPS VALUES (1, 1, 0, 'по форме N7', '1', 7, NULL);
INSERT INTO RTMPS VALUES (2, 1, 0, 'по форме N7 (с 2012 года)', '2', 7, NULL);
INSERT INTO RTMPS VALUES (3, 1, 0, 'по форме N7 (с 2016 года)', '3', 7, NULL);
INSERT INTO RTMPS VALUES (4, 2, 0, 'по форме N35', '4', 35, NULL);
INSERT INTO RTMPS VALUES (5, 2, 0, 'по форме N35 (с 2012 года)', '5', 35, NULL);
INSERT INTO RTMPS VALUES (6, 2, 0, 'по форме N35 (с 2016 года)', '6', 35, NULL);
INSERT INTO RTMPS VALUES (7, 3, 0, 'показатели формы N7', '7', 3, NULL);
INSERT INTO RTMPS VALUES (8, 3, 0, 'показатели формы N7 (с 2012 года)', '8', 3, NULL);

INSERT INTO REPLINE VALUES (7, 1, 1, 1, '01', 'Злокачественные новообразования - всего', 1, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (7, 1, 2, 2, '02', 'Злокачественные новообразования - всего', 2, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (7, 1, 3, 3, '03', 'губы, полости рта и глотки', 1, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (7, 1, 4, 4, '04', 'губы, полости рта и глотки', 2, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (7, 1, 5, 5, '05', 'пищевода', 1, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (7, 1, 6, 6, '06', 'пищевода', 2, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (7, 1, 7, 7, '07', 'желудка', 1, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (7, 1, 8, 8, '08', 'желудка', 2, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (7, 1, 9, 9, '09', 'ободочной кишки', 1, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (7, 1, 10, 10, '10', 'ободочной кишки', 2, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (7, 1, 11, 11, '11', 'прямой кишки, ректосигмоидного соединения, ануса', 1, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (7, 1, 12, 12, '12', 'прямой кишки, ректосигмоидного соединения, ануса', 2, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (7, 1, 13, 13, '13', 'печени и внутрипеченочных желчных протоков', 1, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (7, 1, 14, 14, '14', 'печени и внутрипеченочных желчных протоков', 2, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (7, 1, 15, 15, '15', 'поджелудочной железы', 1, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (7, 1, 16, 16, '16', 'поджелудочной железы', 2, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (7, 1, 17, 17, '17', 'гортани', 1, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (7, 1, 18, 18, '18', 'гортани', 2, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (7, 1, 19, 19, '19', 'трахеи, бронхов, легкого', 1, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (7, 1, 20, 20, '20', 'трахеи, бронхов, легкого', 2, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (7, 1, 21, 21, '21', 'кожи (кроме меланомы)', 1, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (7, 1, 22, 22, '22', 'кожи (кроме меланомы)', 2, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (7, 1, 23, 23, '23', 'молочной железы', 1, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (7, 1, 24, 24, '24', 'молочной железы', 2, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (7, 1, 25, 25, '25', 'шейки матки', 2, '180', 'C53', 5300, 5399, 0);
INSERT INTO REPLINE VALUES (7, 1, 26, 26, '26', 'тела матки', 2, '182', 'C54', 5400, 5499, 0);
INSERT INTO REPLINE VALUES (7, 1, 27, 27, '27', 'яичника', 2, '183', 'C56', 5600, 5699, 0);
INSERT INTO REPLINE VALUES (7, 1, 28, 28, '28', 'предстательной железы', 1, '185', 'C61', 6100, 6199, 0);
INSERT INTO REPLINE VALUES (7, 1, 29, 29, '29', 'почки', 1, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (7, 1, 30, 30, '30', 'почки', 2, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (7, 1, 31, 31, '31', 'мочевого пузыря', 1, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (7, 1, 32, 32, '32', 'мочевого пузыря', 2, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (7, 1, 33, 33, '33', 'щитовидной железы', 1, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (7, 1, 34, 34, '34', 'щитовидной железы', 2, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (7, 1, 35, 35, '35', 'лимфатической и кроветворной ткани', 1, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (7, 1, 36, 36, '36', 'лимфатической и кроветворной ткани', 2, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (3, 1, 1, 1, '1', 'Злокачественные новообразования - всего', 1, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (3, 1, 2, 2, '2', 'Злокачественные новообразования - всего', 2, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (3, 1, 3, 3, '3', 'Злокачественные новообразования - всего', 3, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (3, 1, 4, 4, '4', 'губы, полости рта и глотки', 1, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (3, 1, 5, 5, '5', 'губы, полости рта и глотки', 2, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (3, 1, 6, 6, '6', 'губы, полости рта и глотки', 3, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (3, 1, 7, 7, '7', 'пищевода', 1, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (3, 1, 8, 8, '8', 'пищевода', 2, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (3, 1, 9, 9, '9', 'пищевода', 3, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (3, 1, 10, 10, '10', 'желудка', 1, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (3, 1, 11, 11, '11', 'желудка', 2, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (3, 1, 12, 12, '12', 'желудка', 3, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (3, 1, 13, 13, '13', 'ободочной кишки', 1, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (3, 1, 14, 14, '14', 'ободочной кишки', 2, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (3, 1, 15, 15, '15', 'ободочной кишки', 3, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (3, 1, 16, 16, '16', 'прямой кишки, ректосигмоидного соединения, ануса', 1, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (3, 1, 17, 17, '17', 'прямой кишки, ректосигмоидного соединения, ануса', 2, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (3, 1, 18, 18, '18', 'прямой кишки, ректосигмоидного соединения, ануса', 3, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (3, 1, 19, 19, '19', 'печени и внутрипеченочных желчных протоков', 1, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (3, 1, 20, 20, '20', 'печени и внутрипеченочных желчных протоков', 2, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (3, 1, 21, 21, '21', 'печени и внутрипеченочных желчных протоков', 3, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (3, 1, 22, 22, '22', 'поджелудочной железы', 1, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (3, 1, 23, 23, '23', 'поджелудочной железы', 2, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (3, 1, 24, 24, '24', 'поджелудочной железы', 3, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (3, 1, 25, 25, '25', 'гортани', 1, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (3, 1, 26, 26, '26', 'гортани', 2, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (3, 1, 27, 27, '27', 'гортани', 3, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (3, 1, 28, 28, '28', 'трахеи, бронхов, легкого', 1, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (3, 1, 29, 29, '29', 'трахеи, бронхов, легкого', 2, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (3, 1, 30, 30, '30', 'трахеи, бронхов, легкого', 3, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (3, 1, 31, 31, '31', 'кожи (кроме меланомы)', 1, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (3, 1, 32, 32, '32', 'кожи (кроме меланомы)', 2, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (3, 1, 33, 33, '33', 'кожи (кроме меланомы)', 3, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (3, 1, 34, 34, '34', 'молочной железы', 1, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (3, 1, 35, 35, '35', 'молочной железы', 2, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (3, 1, 36, 36, '36', 'молочной железы', 3, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (3, 1, 37, 37, '37', 'шейки матки', 2, '180', 'C53', 5300, 5399, 0);
INSERT INTO REPLINE VALUES (3, 1, 38, 38, '38', 'тела матки', 2, '182', 'C54', 5400, 5499, 0);
INSERT INTO REPLINE VALUES (3, 1, 39, 39, '39', 'яичника', 2, '183', 'C56', 5600, 5699, 0);
INSERT INTO REPLINE VALUES (3, 1, 40, 40, '40', 'предстательной железы', 1, '185', 'C61', 6100, 6199, 0);
INSERT INTO REPLINE VALUES (3, 1, 41, 41, '41', 'почки', 1, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (3, 1, 42, 42, '42', 'почки', 2, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (3, 1, 43, 43, '43', 'почки', 3, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (3, 1, 44, 44, '44', 'мочевого пузыря', 1, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (3, 1, 45, 45, '45', 'мочевого пузыря', 2, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (3, 1, 46, 46, '46', 'мочевого пузыря', 3, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (3, 1, 47, 47, '47', 'щитовидной железы', 1, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (3, 1, 48, 48, '48', 'щитовидной железы', 2, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (3, 1, 49, 49, '49', 'щитовидной железы', 3, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (3, 1, 50, 50, '50', 'лимфатической и кроветворной ткани', 1, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (3, 1, 51, 51, '51', 'лимфатической и кроветворной ткани', 2, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (3, 1, 52, 52, '52', 'лимфатической и кроветворной ткани', 3, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (35, 1, 1, 1, '01', 'Злокачественные новообразования - всего', 0, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (35, 1, 2, 2, '02', 'губы, полости рта и глотки', 0, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (35, 1, 3, 3, '03', 'пищевода', 0, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (35, 1, 4, 4, '04', 'желудка', 0, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (35, 1, 5, 5, '05', 'ободочной кишки', 0, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (35, 1, 6, 6, '06', 'прямой кишки, ректосигмоидного соединения, ануса', 0, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (35, 1, 7, 7, '07', 'печени и внутрипеченочных желчных протоков', 0, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (35, 1, 8, 8, '08', 'поджелудочной железы', 0, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (35, 1, 9, 9, '09', 'гортани', 0, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (35, 1, 10, 10, '10', 'трахеи, бронхов, легкого', 0, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (35, 1, 11, 11, '11', 'кожи (кроме меланомы)', 0, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (35, 1, 12, 12, '12', 'молочной железы', 0, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (35, 1, 13, 13, '13', 'шейки матки', 0, '180', 'C53', 5300, 5399, 0);
INSERT INTO REPLINE VALUES (35, 1, 14, 14, '14', 'тела матки', 0, '182', 'C54', 5400, 5499, 0);
INSERT INTO REPLINE VALUES (35, 1, 15, 15, '15', 'яичника', 0, '183', 'C56', 5600, 5699, 0);
INSERT INTO REPLINE VALUES (35, 1, 16, 16, '16', 'предстательной железы', 0, '185', 'C61', 6100, 6199, 0);
INSERT INTO REPLINE VALUES (35, 1, 17, 17, '17', 'почки', 0, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (35, 1, 18, 18, '18', 'мочевого пузыря', 0, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (35, 1, 19, 19, '19', 'щитовидной железы', 0, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (35, 1, 20, 20, '20', 'лимфатической и кроветворной ткани', 0, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (35, 2, 1, 1, '01', 'Злокачественные новообразования - всего', 0, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (35, 2, 2, 2, '02', 'губы, полости рта и глотки', 0, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (35, 2, 3, 3, '03', 'пищевода', 0, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (35, 2, 4, 4, '04', 'желудка', 0, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (35, 2, 5, 5, '05', 'ободочной кишки', 0, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (35, 2, 6, 6, '06', 'прямой кишки, ректосигмоидного соединения, ануса', 0, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (35, 2, 7, 7, '07', 'печени и внутрипеченочных желчных протоков', 0, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (35, 2, 8, 8, '08', 'поджелудочной железы', 0, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (35, 2, 9, 9, '09', 'гортани', 0, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (35, 2, 10, 10, '10', 'трахеи, бронхов, легкого', 0, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (35, 2, 11, 11, '11', 'кожи (кроме меланомы)', 0, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (35, 2, 12, 12, '12', 'молочной железы', 0, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (35, 2, 13, 13, '13', 'шейки матки', 0, '180', 'C53', 5300, 5399, 0);
INSERT INTO REPLINE VALUES (35, 2, 14, 14, '14', 'тела матки', 0, '182', 'C54', 5400, 5499, 0);
INSERT INTO REPLINE VALUES (35, 2, 15, 15, '15', 'яичника', 0, '183', 'C56', 5600, 5699, 0);
INSERT INTO REPLINE VALUES (35, 2, 16, 16, '16', 'предстательной железы', 0, '185', 'C61', 6100, 6199, 0);
INSERT INTO REPLINE VALUES (35, 2, 17, 17, '17', 'почки', 0, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (35, 2, 18, 18, '18', 'мочевого пузыря', 0, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (35, 2, 19, 19, '19', 'щитовидной железы', 0, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (35, 2, 20, 20, '20', 'лимфатической и кроветворной ткани', 0, '200-208', 'C81-C96', 8100, 9699, 0);
INSERT INTO REPLINE VALUES (35, 3, 1, 1, '01', 'Злокачественные новообразования - всего', 0, '140-208', 'C00-C96', 0, 9699, 0);
INSERT INTO REPLINE VALUES (35, 3, 2, 2, '02', 'губы, полости рта и глотки', 0, '140-149', 'C00-C14', 0, 1499, 0);
INSERT INTO REPLINE VALUES (35, 3, 3, 3, '03', 'пищевода', 0, '150', 'C15', 1500, 1599, 0);
INSERT INTO REPLINE VALUES (35, 3, 4, 4, '04', 'желудка', 0, '151', 'C16', 1600, 1699, 0);
INSERT INTO REPLINE VALUES (35, 3, 5, 5, '05', 'ободочной кишки', 0, '153', 'C18', 1800, 1899, 0);
INSERT INTO REPLINE VALUES (35, 3, 6, 6, '06', 'прямой кишки, ректосигмоидного соединения, ануса', 0, '154', 'C19-C21', 1900, 2199, 0);
INSERT INTO REPLINE VALUES (35, 3, 7, 7, '07', 'печени и внутрипеченочных желчных протоков', 0, '155', 'C22', 2200, 2299, 0);
INSERT INTO REPLINE VALUES (35, 3, 8, 8, '08', 'поджелудочной железы', 0, '157', 'C25', 2500, 2599, 0);
INSERT INTO REPLINE VALUES (35, 3, 9, 9, '09', 'гортани', 0, '161', 'C32', 3200, 3299, 0);
INSERT INTO REPLINE VALUES (35, 3, 10, 10, '10', 'трахеи, бронхов, легкого', 0, '162', 'C33,C34', 3300, 3499, 0);
INSERT INTO REPLINE VALUES (35, 3, 11, 11, '11', 'кожи (кроме меланомы)', 0, '173', 'C44', 4400, 4499, 0);
INSERT INTO REPLINE VALUES (35, 3, 12, 12, '12', 'молочной железы', 0, '174-175', 'C50', 5000, 5099, 0);
INSERT INTO REPLINE VALUES (35, 3, 13, 13, '13', 'шейки матки', 0, '180', 'C53', 5300, 5399, 0);
INSERT INTO REPLINE VALUES (35, 3, 14, 14, '14', 'тела матки', 0, '182', 'C54', 5400, 5499, 0);
INSERT INTO REPLINE VALUES (35, 3, 15, 15, '15', 'яичника', 0, '183', 'C56', 5600, 5699, 0);
INSERT INTO REPLINE VALUES (35, 3, 16, 16, '16', 'предстательной железы', 0, '185', 'C61', 6100, 6199, 0);
INSERT INTO REPLINE VALUES (35, 3, 17, 17, '17', 'почки', 0, '189.0', 'C64', 6400, 6499, 0);
INSERT INTO REPLINE VALUES (35, 3, 18, 18, '18', 'мочевого пузыря', 0, '188', 'C67', 6700, 6799, 0);
INSERT INTO REPLINE VALUES (35, 3, 19, 19, '19', 'щитовидной железы', 0, '193', 'C73', 7300, 7399, 0);
INSERT INTO REPLINE VALUES (35, 3, 20, 20, '20', 'лимфатической и кроветворной ткани', 0, '200-208', 'C81-C96', 8100, 9699, 0);

-- The lines of the analytic block's localisation lists (LocTp 1 form No. 7,
-- 2 of 2012, 3 C00-C97, 4 D00-D09, 5 of 2016) by their vocabulary codes,
-- as topography ranges of patients of the line's sex (0 both), written by
-- the server from the seed's vocabularies of the lists.
CREATE TABLE ABLOC (LocTp SMALLINT NOT NULL, CD SMALLINT NOT NULL, TopFrom SMALLINT NOT NULL,
  TopTo SMALLINT NOT NULL, Sex SMALLINT NOT NULL DEFAULT 0);
