#!/usr/bin/env python3
"""Writes the small foreign .imq files of this folder: labels of other archives' compressed
pictures that also carry the .imq name, each followed by bytes that look like coded data.
Run it here to make them again; the files are kept in the repository as written."""
import random


def records(lines):
    """The .imq record framing: a 16-bit length (low byte first), the data, a pad byte."""
    out = bytearray()
    for line in lines:
        data = (line.ljust(78) + "\r\n").encode("ascii")
        out += len(data).to_bytes(2, "little") + data
        if len(data) % 2:
            out += b"\0"
    return bytes(out)


def fixed(lines, record_bytes):
    """A PDS3 label of fixed-length records, lines ending in CR LF, padded to whole records."""
    text = "".join(line + "\r\n" for line in lines).encode("ascii")
    return text + b" " * (-len(text) % record_bytes)


def coded(seed, count):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(count))


SFDU = "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL"

# Mars Global Surveyor camera products: a PDS3 label in fixed records, predictive coding.
moc = [
    "PDS_VERSION_ID = PDS3",
    "FILE_NAME = \"M0000001.IMQ\"",
    "RECORD_TYPE = FIXED_LENGTH",
    "RECORD_BYTES = 2048",
    "FILE_RECORDS = 3",
    "LABEL_RECORDS = 1",
    "^IMAGE = 2",
    "SPACECRAFT_NAME = MARS_GLOBAL_SURVEYOR",
    "INSTRUMENT_NAME = MARS_ORBITER_CAMERA",
    "OBJECT = IMAGE",
    "  ENCODING_TYPE = \"MOC-PRED-X-5\"",
    "  LINES = 32",
    "  LINE_SAMPLES = 64",
    "  SAMPLE_BITS = 8",
    "END_OBJECT = IMAGE",
    "END",
]
with open("moc_fixed_records.imq", "wb") as f:
    f.write(fixed(moc, 2048) + coded(1, 4096))

# The same label in the variable-length records of the Viking and Voyager files, opening
# with their SFDU header: only the encoding tells it apart.
with open("moc_variable_records.imq", "wb") as f:
    f.write(records([SFDU] + moc[2:]) + coded(2, 4096))

# The comet Halley volumes' previous-pixel files: variable-length records, another coding.
halley = [
    SFDU,
    "RECORD_TYPE = VARIABLE_LENGTH",
    "RECORD_BYTES = 1024",
    "FILE_RECORDS = 40",
    "LABEL_RECORDS = 20",
    "^IMAGE = 21",
    "SPACECRAFT_NAME = INTERNATIONAL_HALLEY_WATCH",
    "TARGET_NAME = HALLEY",
    "OBJECT = IMAGE",
    "  ENCODING_TYPE = PREVIOUS_PIXEL",
    "  LINES = 20",
    "  LINE_SAMPLES = 1024",
    "  SAMPLE_BITS = 8",
    "END_OBJECT",
    "END",
]
with open("halley_previous_pixel.imq", "wb") as f:
    f.write(records(halley) + coded(3, 8192))

# An uncompressed PDS3 picture under an .imq name: no ENCODING_TYPE at all.
plain = [
    "PDS_VERSION_ID = PDS3",
    "RECORD_TYPE = FIXED_LENGTH",
    "RECORD_BYTES = 512",
    "FILE_RECORDS = 5",
    "LABEL_RECORDS = 1",
    "^IMAGE = 2",
    "OBJECT = IMAGE",
    "  LINES = 32",
    "  LINE_SAMPLES = 64",
    "  SAMPLE_TYPE = UNSIGNED_INTEGER",
    "  SAMPLE_BITS = 8",
    "END_OBJECT = IMAGE",
    "END",
]
label = fixed(plain, 512)
assert len(label) == 512
with open("uncompressed_pds3.imq", "wb") as f:
    f.write(label + coded(4, 64 * 32))
