#!/usr/bin/env python3
"""Generates the resampler's two windowed-sinc lowpass wings (Kaiser window).

Usage: gen_resample_filters.py OUT.h
Each wing holds 256 entries per input-sample distance; a table of the
differences to the next entry serves coefficient interpolation. The wings are
scaled so that the filter passes DC with unit gain under the resampler's
output scale (y = sum * scale >> 15 overall).
"""
import math
import sys

from cxx_table import constexpr_array, write_header

PER_SAMPLE = 256
# name, multiplies (zero crossings), wing entries, output scale, cutoff, Kaiser beta
FILTERS = [
    ("Small", 13, 1536, 12471, 0.75, 6.0),
    ("Large", 65, 8192, 14008, 0.85, 8.0),
]


def bessel_i0(x):
    s, term, k = 1.0, 1.0, 1
    while term > 1e-12 * s:
        term *= (x / (2 * k)) ** 2
        s += term
        k += 1
    return s


def wing(entries, cutoff, beta, scale):
    raw = []
    for k in range(entries):
        t = k / PER_SAMPLE
        sinc = 1.0 if k == 0 else math.sin(math.pi * cutoff * t) / (math.pi * cutoff * t)
        win = bessel_i0(beta * math.sqrt(max(0.0, 1.0 - (k / entries) ** 2))) / bessel_i0(beta)
        raw.append(cutoff * sinc * win)
    # DC gain at unit sample spacing: centre tap plus both wings.
    dc = raw[0] + 2 * sum(raw[j] for j in range(PER_SAMPLE, entries, PER_SAMPLE))
    gain = (1 << 29) / scale / dc
    return [max(-32768, min(32767, round(v * gain))) for v in raw]


def main():
    body = []
    for name, mult, entries, scale, cutoff, beta in FILTERS:
        w = wing(entries, cutoff, beta, scale)
        d = [(w[i + 1] if i + 1 < entries else 0) - w[i] for i in range(entries)]
        body += [f"// {mult} multiplies, cutoff {cutoff} of the lower Nyquist rate, Kaiser beta {beta}.",
                 f"inline constexpr int32_t k{name}Entries = {entries};",
                 f"inline constexpr int32_t k{name}Scale = {scale};"]
        body += constexpr_array("int16_t", f"k{name}Imp", w) + constexpr_array("int16_t", f"k{name}ImpD", d) + [""]
    write_header(sys.argv[1], "gen_resample_filters.py at build time", "resample_filters", body)


if __name__ == "__main__":
    main()
