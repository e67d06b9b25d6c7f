#!/usr/bin/python3
# A stand-in screen reader for tests/e2e/screenreader.sh: writes every AT-SPI event a screen reader
# speaks from, one line each (event, role, name, data), to the file given, until it is stopped.
import signal
import sys

import pyatspi

out = open(sys.argv[1], 'w', buffering=1)


def heard(event):
    try:
        role, name = event.source.getRoleName(), event.source.name
    except Exception:
        role, name = '?', '?'
    out.write(f"{event.type}\t{role}\t{name}\t{event.any_data if isinstance(event.any_data, str) else ''}\n")


for kind in ('object:text-changed', 'object:property-change:accessible-name', 'object:announcement'):
    pyatspi.Registry.registerEventListener(heard, kind)
out.write('listening\n')
signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
pyatspi.Registry.start()
