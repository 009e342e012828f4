-- A small store for the seal's golden digest (PackSealTest, seal_golden.py):
-- every storage class, the orders the seal must follow (migration versions,
-- table names byte-wise, primary keys in key order and compared as bytes,
-- rowid without a key), an empty table, and the two tables it leaves out.
CREATE TABLE schema_migrations (
    version INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    sha256 BLOB NOT NULL,
    applied_at INTEGER NOT NULL
) STRICT;
INSERT INTO schema_migrations VALUES
    (2, 'later', x'0f0e0d0c0b0a09080706050403020100', 1700000000002),
    (1, 'pack', x'000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f', 1700000000001);

CREATE TABLE pack (
    id INTEGER PRIMARY KEY,
    title TEXT NOT NULL,
    credits TEXT,
    gain REAL NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL
) STRICT;
INSERT INTO pack VALUES (1, 'Blue Room Cab', NULL, 1.0, 1700000000000, 1700000000500);

CREATE TABLE ir (
    channel_id INTEGER PRIMARY KEY,
    samples BLOB NOT NULL,
    created_at INTEGER NOT NULL
) STRICT;
INSERT INTO ir VALUES (7, x'0000803f000000bf', 1700000000000), (3, x'', 1700000000001);

CREATE TABLE mix_strip (
    channel_id INTEGER NOT NULL,
    mix_id INTEGER NOT NULL,
    gain_db REAL NOT NULL,
    PRIMARY KEY (mix_id, channel_id)
) STRICT;
INSERT INTO mix_strip VALUES (1, 2, -3.5), (2, 1, 6.0), (1, 1, -24.0);

CREATE TABLE mic_model (
    name TEXT PRIMARY KEY COLLATE NOCASE,
    note TEXT NOT NULL
) STRICT;
INSERT INTO mic_model VALUES ('a57', 'Grüße'), ('B421', '');

CREATE TABLE Zone (x INTEGER) STRICT;
INSERT INTO Zone VALUES (-1), (9223372036854775807), (0);

CREATE TABLE empty_list (id INTEGER PRIMARY KEY, word TEXT) STRICT;

CREATE TABLE pack_seal (
    id INTEGER PRIMARY KEY,
    content_sha256 BLOB NOT NULL
) STRICT;
INSERT INTO pack_seal VALUES (1, x'ff');
