#!/usr/bin/env python3
"""The dictionary generator refuses value ids that meet the strings the driver names by number.

Usage: value_ids_checks.py DATA_DIR
A value id is also the id of the value's display string. Each case copies the data files into a
scratch folder, changes one line, runs the generator and expects it to fail with the message of
that rule; the unchanged files must pass.
"""
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no cache there
import generator_cases  # noqa: E402

# (what the case breaks, file, text to find, its replacement, part of the expected message)
CASES = [
    ('the papers at the base of the file pages\' titles', 'maps.def', 'template PAPER 5300:',
     'template PAPER 5000:', 'value id 5004 of template PAPER (code 5) is a fixed string id'),
    ('the output papers one place off the papers', 'maps.def', 'template OUTPAPER 5300:',
     'template OUTPAPER 5301:', 'value id 5307 is computed for the codes [7, 8]'),
    ('a message text at a paper value', 'messages.def', 'KPD_ScaleIllegalMessage 235',
     'KPD_ScaleIllegalMessage 5300', 'value id 5300 of template OUTPAPER (code 1) is a fixed string id'),
    ('the trays at the base of the pages', 'maps.def', 'template TRAY 5600:', 'template TRAY 4000:',
     'value id 4003 of template TRAY (code 4) is a fixed string id'),
    ('a named string without its allowance', 'maps.def', 'allow MEDIA: 6002-6004', 'allow MEDIA: 6002-6003',
     'value id 6004 of template MEDIA (code 5) is a fixed string id'),
    ('an allowance that meets nothing', 'maps.def', 'allow MEDIA: 6002-6004', 'allow MEDIA: 6002-6005',
     'template MEDIA is allowed ids [6005] that meet no fixed string'),
    ('a user quality entry one string off', 'maps.def', '33=136', '33=137',
     'field 179 must map stored 33 to value id 136, not 137'),
    ('a user quality set type one picture off', 'maps.def', '7=6144', '7=6145',
     'field 928 must map stored 7 to value id 6144, not 6145'),
    ('the print method offering stored 4 instead of the job merge', 'maps.def', '4=- 5=21925', '4=21924 5=-',
     'field 209 must have stored 4 in its map, not offered; it maps it to 21924'),
    ('the job merge at the value id of the next generic field', 'maps.def', '5=21925', '5=21989',
     'the fixed map of generic field 209 gives stored 5 the value id 21989 outside its place'),
    ('a fixed map in the generic list longer than its share', 'maps.def', '39=142 160=263', '39=142 160=263 161=-',
     'the fixed map of generic field 179 has 17 pairs, its share is 16'),
    ('a field that gives up nothing for them', 'maps.def', 'fewer 964 1002', 'fewer 1002',
     'the fixed maps in the generic list offer 7 values beyond their share; 6 fields give one up'),
]


def main():
    return generator_cases.check_cases(sys.argv[1], CASES)


if __name__ == '__main__':
    sys.exit(main())
