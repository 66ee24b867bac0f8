#!/usr/bin/env python3
"""Writes the hand-made seeds of the fast fuzz targets from the sample files.

    fuzz/make_fast_seeds.py line DIR FILE...     histogram and line records of each file
    fuzz/make_fast_seeds.py layout DIR FILE...   Voyager files whose label names a small part

line: the input of line_fuzzer (see fuzz/fuzz_targets.h): three header bytes (histogram
records less one, the values a line codes less one, low byte first), the file's encoding
histogram records (at most three), then four line records, from the picture's first line
and from its middle.

layout: a Voyager file (RECORD_BYTES = 836, the image from record 62) with LINES,
LINE_SAMPLES and LINE_SUFFIX_BYTES rewritten in place to a part of its picture (the first
lines, the first samples of each, the rest of each record as suffix), cut after those lines.
"""
import os
import re
import sys


def records(data):
    """(offset of the length field, data) of each whole record."""
    at, out = 0, []
    while at + 2 <= len(data):
        n = data[at] | data[at + 1] << 8
        out.append((at, data[at + 2:at + 2 + n]))
        at += 2 + n + (n & 1)
    return out


def framed(data, start, count):
    """The bytes of `count` records from record index `start`, framing and all."""
    recs = records(data)
    if start >= len(recs):
        return b''
    begin = recs[start][0]
    last = min(start + count, len(recs)) - 1
    at, body = recs[last]
    return data[begin:at + 2 + len(body) + (len(body) & 1)]


def line_seed(name, data, out_dir):
    recs = records(data)
    end = next((i for i, (_, d) in enumerate(recs) if d.strip(b' \r\n\0') == b'END'), None)
    label = b'\n'.join(d for _, d in recs[:end + 1]) if end is not None else b''
    histogram = re.search(rb'\^ENCODING_HISTOGRAM\s*=\s*(\d+)', label)
    image = re.search(rb'\^IMAGE\s*=\s*(\d+)', label)
    if histogram and image:
        first, count, lines_from, values = int(histogram.group(1)), 0, int(image.group(1)), 836
        count = lines_from - first
    else:
        if len(recs) < 12:
            return
        label_records = re.search(rb'=\s*(\d+)', recs[5][1])
        line_12 = re.search(rb'=\s*(\d+)', recs[11][1])
        if not label_records:
            return
        first, count, values = int(label_records.group(1)) + 2, 2, 1204
        lines_from = int(line_12.group(1)) if line_12 else first + 2
    count = min(count, 3)
    header = bytes([count - 1, (values - 1) & 255, (values - 1) >> 8])
    histogram_bytes = framed(data, first - 1, count)
    for tag, start in (('first', lines_from - 1), ('middle', lines_from - 1 + (len(recs) - lines_from) // 2)):
        with open(os.path.join(out_dir, f'{name}_{tag}'), 'wb') as f:
            f.write(header + histogram_bytes + framed(data, start, 4))


def layout_seed(name, data, out_dir):
    for lines, samples in ((64, 64), (8, 8), (1, 64), (64, 1), (3, 5)):
        c = bytearray(data)

        def put(key, value):
            i = c.index(key)
            j = c.index(b'=', i) + 1
            end = j
            while end < len(c) and chr(c[end]) in ' 0123456789':
                end += 1
            text = str(value).rjust(end - j).encode()
            assert len(text) == end - j, (key, value)
            c[j:end] = text

        put(b' LINES ', lines)
        put(b' LINE_SAMPLES ', samples)
        put(b' LINE_SUFFIX_BYTES ', 836 - samples)
        at, body = records(c)[62 - 1 + lines - 1]
        with open(os.path.join(out_dir, f'{name}_{lines}x{samples}'), 'wb') as f:
            f.write(c[:at + 2 + len(body) + (len(body) & 1)])


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ('line', 'layout'):
        sys.exit(__doc__)
    make = line_seed if sys.argv[1] == 'line' else layout_seed
    os.makedirs(sys.argv[2], exist_ok=True)
    for path in sys.argv[3:]:
        with open(path, 'rb') as f:
            make(os.path.basename(path).split('.')[0].lower(), f.read(), sys.argv[2])


if __name__ == '__main__':
    main()
