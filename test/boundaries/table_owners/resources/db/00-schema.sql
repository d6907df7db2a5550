-- A schema for the table-owner check's own test: one table ("notes") has no owner.
CREATE TABLE app_config (key TEXT, value TEXT);
create table if not exists phone_info (key TEXT, value TEXT);
CREATE TABLE notes (text TEXT);
