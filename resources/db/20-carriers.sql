-- Mobile networks of the countries whose languages the app speaks (looked up by MCC and MNC).
INSERT INTO carrier_info (MCC, MNC, NETWORK_NAME, BRAND_NAME, STATUS) VALUES
  -- Japan
  ('440', '10', 'NTT DOCOMO', 'docomo', 'Operational'),
  ('440', '20', 'SoftBank Corp.', 'SoftBank', 'Operational'),
  ('440', '00', 'SoftBank Corp.', 'Y!mobile', 'Operational'),
  ('440', '50', 'KDDI Corporation', 'au', 'Operational'),
  ('440', '51', 'KDDI Corporation', 'au', 'Operational'),
  ('440', '11', 'Rakuten Mobile', 'Rakuten Mobile', 'Operational'),
  -- United States
  ('310', '410', 'AT&T Mobility', 'AT&T', 'Operational'),
  ('310', '260', 'T-Mobile USA', 'T-Mobile', 'Operational'),
  ('311', '480', 'Verizon Wireless', 'Verizon', 'Operational'),
  -- United Kingdom
  ('234', '10', 'Telefonica UK', 'O2', 'Operational'),
  ('234', '15', 'Vodafone UK', 'Vodafone', 'Operational'),
  ('234', '20', 'Hutchison 3G UK', 'Three', 'Operational'),
  ('234', '30', 'EE', 'EE', 'Operational'),
  ('234', '33', 'EE', 'EE', 'Operational'),
  -- South Korea
  ('450', '05', 'SK Telecom', 'SKT', 'Operational'),
  ('450', '08', 'KT', 'KT', 'Operational'),
  ('450', '06', 'LG Uplus', 'LG U+', 'Operational'),
  -- Spain
  ('214', '01', 'Vodafone Spain', 'Vodafone', 'Operational'),
  ('214', '03', 'Orange Espagne', 'Orange', 'Operational'),
  ('214', '04', 'Xfera Moviles', 'Yoigo', 'Operational'),
  ('214', '07', 'Telefonica Moviles Espana', 'Movistar', 'Operational'),
  -- Mexico
  ('334', '020', 'Radiomovil Dipsa', 'Telcel', 'Operational'),
  ('334', '030', 'Pegaso Comunicaciones y Sistemas', 'Movistar', 'Operational'),
  ('334', '050', 'AT&T Mexico', 'AT&T', 'Operational'),
  -- Germany
  ('262', '01', 'Telekom Deutschland', 'Telekom', 'Operational'),
  ('262', '02', 'Vodafone GmbH', 'Vodafone', 'Operational'),
  ('262', '03', 'Telefonica Germany', 'O2', 'Operational'),
  ('262', '07', 'Telefonica Germany', 'O2', 'Operational'),
  -- Russia
  ('250', '01', 'Mobile TeleSystems', 'MTS', 'Operational'),
  ('250', '02', 'MegaFon', 'MegaFon', 'Operational'),
  ('250', '20', 'Tele2 Russia', 'Tele2', 'Operational'),
  ('250', '99', 'VimpelCom', 'Beeline', 'Operational'),
  -- Turkey
  ('286', '01', 'Turkcell', 'Turkcell', 'Operational'),
  ('286', '02', 'Vodafone Turkey', 'Vodafone', 'Operational'),
  ('286', '03', 'Turk Telekom', 'Turk Telekom', 'Operational'),
  -- France
  ('208', '01', 'Orange France', 'Orange', 'Operational'),
  ('208', '10', 'Societe Francaise du Radiotelephone', 'SFR', 'Operational'),
  ('208', '15', 'Free Mobile', 'Free', 'Operational'),
  ('208', '20', 'Bouygues Telecom', 'Bouygues Telecom', 'Operational'),
  -- Italy
  ('222', '01', 'Telecom Italia', 'TIM', 'Operational'),
  ('222', '10', 'Vodafone Italia', 'Vodafone', 'Operational'),
  ('222', '50', 'Iliad Italia', 'Iliad', 'Operational'),
  ('222', '88', 'Wind Tre', 'WINDTRE', 'Operational'),
  ('222', '99', 'Wind Tre', 'WINDTRE', 'Operational'),
  -- Vietnam
  ('452', '01', 'MobiFone', 'MobiFone', 'Operational'),
  ('452', '02', 'VinaPhone', 'Vinaphone', 'Operational'),
  ('452', '04', 'Viettel Telecom', 'Viettel', 'Operational'),
  ('452', '05', 'Vietnamobile', 'Vietnamobile', 'Operational'),
  -- Taiwan
  ('466', '01', 'Far EasTone Telecommunications', 'FET', 'Operational'),
  ('466', '92', 'Chunghwa Telecom', 'Chunghwa Telecom', 'Operational'),
  ('466', '97', 'Taiwan Mobile', 'Taiwan Mobile', 'Operational'),
  -- Hong Kong
  ('454', '00', 'CSL Limited', 'csl.', 'Operational'),
  ('454', '03', 'Hutchison Telephone', '3', 'Operational'),
  ('454', '06', 'SmarTone Mobile Communications', 'SmarTone', 'Operational'),
  ('454', '12', 'China Mobile Hong Kong', 'CMHK', 'Operational'),
  -- China
  ('460', '00', 'China Mobile', 'China Mobile', 'Operational'),
  ('460', '01', 'China Unicom', 'China Unicom', 'Operational'),
  ('460', '03', 'China Telecom', 'China Telecom', 'Operational'),
  ('460', '11', 'China Telecom', 'China Telecom', 'Operational'),
  ('460', '15', 'China Broadnet', 'China Broadnet', 'Operational');
