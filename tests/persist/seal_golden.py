#!/usr/bin/env python3
"""The pack seal computed apart from the program, with Python's sqlite3 and
hashlib, for the golden digest PackSealTest pins. Not run by the tests.

    seal_golden.py              the seal of the store seal_fixture.sql makes
    seal_golden.py PACK_FILE    the seal of a pack file beside its stored one
"""
import hashlib
import pathlib
import sqlite3
import struct
import sys


class Text(bytes):
    """A TEXT value's bytes, told apart from a BLOB's."""


def tagged(value):
    if value is None:
        return b"\x00"
    if isinstance(value, int):
        return b"\x01" + struct.pack(">q", value)
    if isinstance(value, float):
        return b"\x02" + struct.pack(">d", value)
    if isinstance(value, Text):
        return b"\x03" + struct.pack(">Q", len(value)) + bytes(value)
    if isinstance(value, bytes):
        return b"\x04" + struct.pack(">Q", len(value)) + value
    raise TypeError(type(value))


def quoted(name):
    return '"' + name.replace('"', '""') + '"'


def seal(con):
    digest = hashlib.sha256()
    for row in con.execute("SELECT version, name, sha256 FROM main.schema_migrations ORDER BY version"):
        for value in row:
            digest.update(tagged(value))
    names = sorted(bytes(r[0]) for r in con.execute(
        "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'"))
    for raw in names:
        if raw in (b"schema_migrations", b"pack_seal"):
            continue
        digest.update(raw + b"\x00")
        name = raw.decode("utf-8")
        info = con.execute(f"PRAGMA main.table_info({quoted(name)})").fetchall()
        keys = [bytes(r[1]).decode("utf-8") for r in sorted((r for r in info if r[5] > 0), key=lambda r: r[5])]
        order = ", ".join(quoted(k) + " COLLATE BINARY" for k in keys) if keys else "rowid"
        for row in con.execute(f"SELECT * FROM main.{quoted(name)} ORDER BY {order}"):
            for value in row:
                digest.update(tagged(value))
    return digest.hexdigest()


def main():
    if len(sys.argv) > 1:
        con = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
        con.text_factory = Text
        stored = con.execute("SELECT content_sha256 FROM pack_seal WHERE id = 1").fetchone()[0].hex()
        computed = seal(con)
        print(f"stored   {stored}\ncomputed {computed}\n{'match' if stored == computed else 'DIFFER'}")
        return 0 if stored == computed else 1
    con = sqlite3.connect(":memory:")
    con.text_factory = Text
    con.executescript((pathlib.Path(__file__).parent / "seal_fixture.sql").read_text(encoding="utf-8"))
    print(seal(con))
    return 0


if __name__ == "__main__":
    sys.exit(main())
