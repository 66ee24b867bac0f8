#!/usr/bin/env python3
"""tessaroy-convert --index read back by Python's csv and json modules.

Usage: index_csv_check.py TESSAROY_CONVERT SAMPLES_FOLDER

The shipped samples, a cut copy, a copy whose label gives an image id with a comma and a
quote, a text file under an .imq name, a missing file, and copies whose names hold commas,
quotes, line feeds, carriage returns, a byte that is not UTF-8 (0xE9) and the text "\xe9":
every row must parse with the standard csv reader, name its file exactly (to the byte, read
back with surrogateescape as os.fsencode does), and agree with the JSON Lines form.
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

HEADER = ("file,kind,spacecraft,target,image_id,image_time,filter,exposure_s,lines,samples,"
          "label_checksum,sample_sum,state").split(",")


def run(program, args):
    # Bytes that are not UTF-8 become U+DC80..U+DCFF and go back to the same bytes.
    done = subprocess.run([os.fsencode(program)] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          check=False)
    return (done.returncode, done.stdout.decode("utf-8", "surrogateescape"),
            done.stderr.decode("utf-8", "surrogateescape"))


def name_bytes(text):
    """The bytes of a name as read back from the index."""
    return text.encode("utf-8", "surrogateescape")


def main():
    program, samples = sys.argv[1], sys.argv[2]
    failures = []

    def expect(condition, what):
        if not condition:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="tessaroy-index-") as folder:
        files = []
        for name in sorted(os.listdir(samples)):
            if name.lower().endswith(".imq"):
                files.append(os.path.join(samples, name))
        viking = open(os.path.join(samples, "F429A13.IMQ"), "rb").read()
        files = [os.fsencode(f) for f in files]
        odd_names = [b"comma, in name.imq", b'quote " in name.imq', b"line\nbreak.imq", b"carriage\rreturn.imq",
                     b"cr lf\r\n.imq", b"caf\xe9.imq", b"caf\\xe9.imq", b"caf\xc3\xa9.imq", b"\xff\r,\".imq"]
        europa = open(os.path.join(samples, "C2064910.IMQ"), "rb").read()
        for name in odd_names:
            path = os.path.join(os.fsencode(folder), name)
            with open(path, "wb") as f:
                f.write(europa)
            files.append(path)
        with open(os.path.join(folder, "cut.imq"), "wb") as f:
            f.write(viking[:219915])
        files.append(os.fsencode(os.path.join(folder, "cut.imq")))
        with open(os.path.join(folder, "odd_id.imq"), "wb") as f:
            f.write(viking.replace(b"'429A13'", b"'4,9\"13'", 1))
        files.append(os.fsencode(os.path.join(folder, "odd_id.imq")))
        with open(os.path.join(folder, "text.imq"), "wb") as f:
            f.write(b"Not a picture, only notes.\n" * 8000)
        files.append(os.fsencode(os.path.join(folder, "text.imq")))
        files.append(os.fsencode(os.path.join(folder, "missing.imq")))

        code, out, err = run(program, [b"--index", b"-j", b"2"] + files)
        expect(code == 1, "exit status %d, not 1 (a file is missing)" % code)
        expect(err.count("\n") == 1 and "missing.imq" in err, "standard error: %r" % err)
        rows = list(csv.reader(io.StringIO(out, newline=""), strict=True))
        expect(rows[0] == HEADER, "header %r" % rows[0])
        rows = [dict(zip(HEADER, r)) for r in rows[1:]]
        expect(len(rows) == len(files), "%d rows for %d files" % (len(rows), len(files)))
        for row, path in zip(rows, files):
            expect(len(row) == len(HEADER), "row of %s has %d fields" % (path, len(row)))
            expect(name_bytes(row["file"]) == path, "file %r, not %r" % (row["file"], path))
        by_name = {os.path.basename(name_bytes(r["file"])): r for r in rows}
        by_name.update({n.decode("utf-8", "surrogateescape"): r for n, r in by_name.items()})

        v = by_name["F429A13.IMQ"]
        expect((v["kind"], v["spacecraft"], v["target"], v["image_id"], v["exposure_s"], v["lines"], v["samples"],
                v["label_checksum"], v["sample_sum"], v["state"]) ==
               ("viking", "VIKING_ORBITER_1", "MARS", "429A13", "0.016970", "1056", "1204", "138608864",
                "138608864", "ok"), "Viking sample row %r" % v)
        for name, target, total in (("C2064910.IMQ", "EUROPA", "37178750"), ("c0896631.imq", "NEPTUNE", "13325596"),
                                    ("c3495731.imq", "S_RINGS", "54057589")):
            r = by_name[name]
            expect((r["kind"], r["target"], r["lines"], r["samples"], r["label_checksum"], r["sample_sum"],
                    r["state"]) == ("voyager", target, "800", "800", "", total, "ok"), "%s row %r" % (name, r))
        for name in odd_names:
            expect(by_name[name]["image_id"] == "1183J2-001", "row of %r: %r" % (name, by_name[name]))
        expect(by_name["cut.imq"]["state"] == "truncated", "cut row %r" % by_name["cut.imq"])
        expect(by_name["odd_id.imq"]["image_id"] == '4,9"13', "odd id row %r" % by_name["odd_id.imq"])
        expect((by_name["text.imq"]["kind"], by_name["text.imq"]["state"]) == ("unknown", "no-label"),
               "text row %r" % by_name["text.imq"])
        expect(by_name["missing.imq"]["state"] == "missing" and by_name["missing.imq"]["sample_sum"] == "",
               "missing row %r" % by_name["missing.imq"])

        # The JSON Lines form: the same values, null where the CSV is empty, numbers as numbers.
        code, out, _ = run(program, [b"--index", b"--jsonl"] + files)
        expect(code == 1, "--jsonl exit status %d" % code)
        objects = [json.loads(line) for line in out.split("\n")[:-1]]
        expect(len(objects) == len(files), "%d JSON lines" % len(objects))
        for obj, row in zip(objects, rows):
            expect(list(obj.keys()) == HEADER, "JSON keys %r" % list(obj.keys()))
            as_text = {k: ("" if v is None else str(v)) for k, v in obj.items()}
            expect(as_text == row, "JSON %r differs from CSV %r" % (obj, row))
        for obj, path in zip(objects, files):
            expect(name_bytes(obj["file"]) == path, "JSON file %r, not %r" % (obj["file"], path))
        expect(not any("\udc80" <= c <= "\udcff" for c in out), "the JSON lines are not all UTF-8")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
