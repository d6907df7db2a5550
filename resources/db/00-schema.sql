-- The shipped database: nine tables. The app never creates a table; it only reads, updates and
-- inserts rows. Seed files (10-..., 20-..., ...) are applied after this one, in name order.

CREATE TABLE checkup (
  id INTEGER PRIMARY KEY,
  group_id INTEGER,
  item_order INTEGER,
  name TEXT,
  score INTEGER DEFAULT -1,
  date TEXT,
  times INTEGER DEFAULT 0,
  isEnabled INTEGER DEFAULT 1,
  isSupported INTEGER DEFAULT 1
);

-- value holds text, integers and UTC text; no declared type, so each keeps its own.
CREATE TABLE app_config (
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  value
);

CREATE TABLE phone_info (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL DEFAULT ''
);

CREATE TABLE mach_spec (
  mach TEXT,
  key TEXT,
  value TEXT
);
CREATE INDEX mach_spec_mach ON mach_spec (mach);

CREATE TABLE network_usage (
  id INTEGER PRIMARY KEY,
  date TEXT,
  type TEXT,
  upload INTEGER,
  download INTEGER
);

CREATE TABLE charge_history (
  id INTEGER PRIMARY KEY,
  time TEXT,
  lv INTEGER,
  status TEXT,
  isSleep INTEGER
);

CREATE TABLE charge_usage (
  id INTEGER PRIMARY KEY,
  date TEXT,
  usage INTEGER
);

-- The two unnamed integer columns: cellular usage and quota at the alarm, in KB.
CREATE TABLE push_history (
  id INTEGER PRIMARY KEY,
  DATE TEXT,
  type TEXT,
  usage INTEGER,
  quota INTEGER
);

CREATE TABLE carrier_info (
  MCC TEXT NOT NULL,
  MNC TEXT NOT NULL,
  NETWORK_NAME TEXT,
  BRAND_NAME TEXT,
  STATUS TEXT,
  PRIMARY KEY (MCC, MNC)
);
