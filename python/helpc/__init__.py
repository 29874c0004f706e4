"""Help files shown from Python: ctypes over libhelpc, the C API of the
help-file reader (no compiled extension).

    import helpc
    with helpc.HelpFile("manual.hlp") as f:
        n = f.find("Contents")
        print(f.page_text(n))

A damaged file raises helpc.Error with its faults, unless it is opened with
damaged=True, when it is shown as far as it can be read. The library is
found as $HELPC_LIBRARY, else beside an installed package (the folder that
its installation records in _location.py), else as libhelpc.so.1 where the
system's loader looks.
"""

import ctypes
import os

__all__ = ["Error", "HelpFile", "Link", "Run", "CONTENTS", "version"]

CONTENTS = -1  # the page of the contents

_OK = 0
_DAMAGED = -4


class _Link(ctypes.Structure):
    _fields_ = [("target", ctypes.c_int), ("square", ctypes.c_int), ("line", ctypes.c_int),
                ("from_", ctypes.c_int), ("to", ctypes.c_int)]


class _Match(ctypes.Structure):
    _fields_ = [("section", ctypes.c_int), ("line", ctypes.c_int), ("from_", ctypes.c_int), ("to", ctypes.c_int)]


class _Run(ctypes.Structure):
    _fields_ = [("from_", ctypes.c_int), ("to", ctypes.c_int), ("foreground", ctypes.c_int),
                ("background", ctypes.c_int), ("link", ctypes.c_int)]


def _library():
    """Where libhelpc is: $HELPC_LIBRARY, the installation's own, the loader's."""
    if os.environ.get("HELPC_LIBRARY"):
        return os.environ["HELPC_LIBRARY"]
    try:
        from . import _location
    except ImportError:  # the package as it stands in the source tree
        return "libhelpc.so.1"
    beside = os.path.normpath(os.path.join(os.path.dirname(__file__), _location.LIBRARY))
    return beside if os.path.exists(beside) else "libhelpc.so.1"


def _load():
    where = _library()
    try:
        lib = ctypes.CDLL(where)
    except OSError as error:
        raise ImportError("helpc needs the shared library libhelpc.so.1 (%s); set HELPC_LIBRARY to its path"
                          % error) from error
    p, i, s, c = ctypes.c_void_p, ctypes.c_int, ctypes.c_size_t, ctypes.c_char_p
    signatures = {
        "helpc_version": ([], c),
        "helpc_strerror": ([i], c),
        "helpc_open": ([c, ctypes.POINTER(p)], i),
        "helpc_open_memory": ([c, s, ctypes.POINTER(p)], i),
        "helpc_close": ([p], None),
        "helpc_section_count": ([p], i),
        "helpc_area_count": ([p], i),
        "helpc_get_area": ([p, i, ctypes.POINTER(i), ctypes.POINTER(i)], i),
        "helpc_find_section": ([p, c], i),
        "helpc_section_title": ([p, i, c, s], s),
        "helpc_page_text": ([p, i, c, s], s),
        "helpc_line_count": ([p, i], i),
        "helpc_link_count": ([p, i], i),
        "helpc_run_count": ([p, i, i], i),
        "helpc_get_link": ([p, i, i, ctypes.POINTER(_Link)], i),
        "helpc_get_run": ([p, i, i, i, ctypes.POINTER(_Run)], i),
        "helpc_run_text": ([p, i, i, i, c, s], s),
        "helpc_search": ([p, c, i, i, i, ctypes.POINTER(_Match)], i),
        "helpc_fault_count": ([p], i),
        "helpc_fault": ([p, i, ctypes.POINTER(ctypes.c_uint64), c, s], s),
    }
    for name, (args, result) in signatures.items():
        f = getattr(lib, name)
        f.argtypes = args
        f.restype = result
    return lib


_lib = _load()


def version():
    """The library's version, "MAJOR.MINOR.PATCH"."""
    return _lib.helpc_version().decode()


def _string(call, *args):
    """A snprintf-style call's whole string, as text."""
    n = call(*args, None, 0)
    buf = ctypes.create_string_buffer(n + 1)
    call(*args, buf, n + 1)
    return buf.raw[:n].decode("utf-8")


class Error(Exception):
    """A help file that cannot be opened or read, or that has faults: `code`
    is the library's, `faults` a list of (offset, text)."""

    def __init__(self, code, faults=()):
        self.code = code
        self.faults = list(faults)
        message = _lib.helpc_strerror(code).decode()
        if self.faults:
            message += ": " + "; ".join("offset %d: %s" % f for f in self.faults)
        super().__init__(message)


class Link:
    """A link of a page: the section it leads to (None for none), its style
    ("angle" for \\<...>, "square" for \\[...]), its line and cells."""

    def __init__(self, raw):
        self.target = raw.target if raw.target >= 0 else None
        self.style = "square" if raw.square else "angle"
        self.line, self.cells = raw.line, range(raw.from_, raw.to)

    def __repr__(self):
        return "Link(target=%r, style=%r, line=%d, cells=%r)" % (self.target, self.style, self.line, self.cells)


class Run:
    """A run of cells alike in colours and link: its text, its palette
    colours (0 to 15) and the index of its link in the page, or None."""

    def __init__(self, raw, text):
        self.text, self.cells = text, range(raw.from_, raw.to)
        self.foreground, self.background = raw.foreground, raw.background
        self.link = raw.link if raw.link >= 0 else None

    def __repr__(self):
        return "Run(%r, fg=%d, bg=%d, link=%r)" % (self.text, self.foreground, self.background, self.link)


class HelpFile:
    """A help file, from a path or from bytes (which are copied)."""

    def __init__(self, path_or_bytes, damaged=False):
        self._handle = handle = ctypes.c_void_p()
        if isinstance(path_or_bytes, (bytes, bytearray, memoryview)):
            data = bytes(path_or_bytes)
            code = _lib.helpc_open_memory(data, len(data), ctypes.byref(handle))
        else:
            code = _lib.helpc_open(os.fsencode(path_or_bytes), ctypes.byref(handle))
        if code not in (_OK, _DAMAGED):
            raise Error(code)
        self.faults = self._faults()
        if code == _DAMAGED and not damaged:
            self.close()
            raise Error(code, self.faults)

    def close(self):
        if self._handle:
            _lib.helpc_close(self._handle)
            self._handle = ctypes.c_void_p()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    def _check(self):
        if not self._handle:
            raise ValueError("the help file is closed")
        return self._handle

    def _faults(self):
        h = self._handle
        faults = []
        for i in range(_lib.helpc_fault_count(h)):
            offset = ctypes.c_uint64()
            text = _string(lambda b, n: _lib.helpc_fault(h, i, ctypes.byref(offset), b, n))
            faults.append((offset.value, text))
        return faults

    @property
    def sections(self):
        """The section numbers, range(count)."""
        return range(_lib.helpc_section_count(self._check()))

    @property
    def areas(self):
        """For each area from 1 on, its sections as a range (empty for none)."""
        h = self._check()
        result = []
        for k in range(1, _lib.helpc_area_count(h) + 1):
            first, last = ctypes.c_int(), ctypes.c_int()
            _lib.helpc_get_area(h, k, ctypes.byref(first), ctypes.byref(last))
            result.append(range(first.value, last.value + 1) if first.value >= 0 else range(0))
        return result

    def find(self, name):
        """The section that a link to `name` leads to, or None. A name is
        written as in the help source: text in the file's code page (437),
        or bytes as they stand there."""
        h = self._check()
        if isinstance(name, str):
            try:
                name = name.encode("cp437")
            except UnicodeEncodeError:
                return None  # no section's name holds such a character
        if b"\0" in name:
            return None  # no name holds a NUL, which would end it short
        n = _lib.helpc_find_section(h, bytes(name))
        return n if n >= 0 else None

    def _page(self, section):
        if section != CONTENTS and section not in self.sections:
            raise IndexError("no section %r" % (section,))
        return section

    def title(self, section):
        return _string(_lib.helpc_section_title, self._check(), self._page(section))

    def page_text(self, section):
        """The page as `hlptool view FILE N --color=never` prints it."""
        return _string(_lib.helpc_page_text, self._check(), self._page(section))

    def links(self, section):
        h, n = self._check(), self._page(section)
        result = []
        for k in range(_lib.helpc_link_count(h, n)):
            raw = _Link()
            _lib.helpc_get_link(h, n, k, ctypes.byref(raw))
            result.append(Link(raw))
        return result

    def search(self, words):
        """Every place where `words` stand in a section's page, letter case
        (A to Z) ignored as the viewer's search ignores it: a list of
        (section, line, column), lines and columns (cells) from 0, in
        section order. The contents page is not searched."""
        h, m, places = self._check(), _Match(), []
        while True:
            code = _lib.helpc_search(h, words.encode("utf-8"), m.section, m.line, m.to, ctypes.byref(m))
            if code < 0:
                raise Error(code)
            if code == 0:
                return places
            places.append((m.section, m.line, m.from_))

    def runs(self, section):
        """The page's lines, each a list of runs."""
        h, n = self._check(), self._page(section)
        lines = []
        for line in range(_lib.helpc_line_count(h, n)):
            runs = []
            for k in range(_lib.helpc_run_count(h, n, line)):
                raw = _Run()
                _lib.helpc_get_run(h, n, line, k, ctypes.byref(raw))
                runs.append(Run(raw, _string(_lib.helpc_run_text, h, n, line, k)))
            lines.append(runs)
        return lines
