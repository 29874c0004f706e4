"""Help files shown from Python: ctypes over libhelpc, the C API of the
help-file reader (no compiled extension).

    import helpc
    with helpc.HelpFile("manual.hlp") as f:
        n = f.find("Contents")
        print(f.page_text(n))

A HelpFile may be shared between threads: its calls take turns on a lock
of its own. A damaged file raises helpc.DamagedError with its faults,
unless it is opened with damaged=True, when it is shown as far as it can
be read. The library is found as $HELPC_LIBRARY, else beside an installed
package (the folder that its installation records in _location.py), else
as libhelpc.so.1 where the system's loader looks.
"""

from __future__ import annotations

import ctypes
import errno as _errno
import os
import threading
from typing import Any, Callable, Iterable, Iterator, List, NamedTuple, NoReturn, Optional, Tuple, Union

__all__ = ["Error", "FormatError", "DamagedError", "ChangedError", "HelpFile", "Link", "Run", "Cell", "Match",
           "CONTENTS", "PALETTE", "version", "version_number"]

CONTENTS = -1  # the page of the contents

# The library's codes.
_OK, _MORE = 0, 1
_E_MEMORY, _E_OPEN, _E_READ, _E_FORMAT, _E_ARGUMENT, _E_NOT_FOUND, _E_CHANGED = -2, -3, -4, -5, -6, -7, -8
_FORWARD, _BACKWARD = 0, 1

# The bytes of section bodies one step of a search reads at most, so that
# a search holds the lock for a short time only.
_SEARCH_STEP = 1 << 20


class _Link(ctypes.Structure):
    _fields_ = [("target", ctypes.c_int), ("square", ctypes.c_int), ("line", ctypes.c_int),
                ("from_", ctypes.c_int), ("to", ctypes.c_int)]


class _Place(ctypes.Structure):
    _fields_ = [("section", ctypes.c_int), ("line", ctypes.c_int), ("column", ctypes.c_int)]


class _Match(ctypes.Structure):
    _fields_ = [("section", ctypes.c_int), ("line", ctypes.c_int), ("from_", ctypes.c_int), ("to", ctypes.c_int)]


class _Run(ctypes.Structure):
    _fields_ = [("from_", ctypes.c_int), ("to", ctypes.c_int), ("foreground", ctypes.c_int),
                ("background", ctypes.c_int), ("link", ctypes.c_int)]


class _Cell(ctypes.Structure):
    _fields_ = [("glyph", ctypes.c_int), ("byte", ctypes.c_int), ("offset", ctypes.c_int),
                ("foreground", ctypes.c_int), ("background", ctypes.c_int), ("link", ctypes.c_int)]


class _Buffer(ctypes.Structure):
    """Python's Py_buffer, for borrowing the bytes of any buffer object."""
    _fields_ = [("buf", ctypes.c_void_p), ("obj", ctypes.c_void_p), ("len", ctypes.c_ssize_t),
                ("itemsize", ctypes.c_ssize_t), ("readonly", ctypes.c_int), ("ndim", ctypes.c_int),
                ("format", ctypes.c_char_p), ("shape", ctypes.c_void_p), ("strides", ctypes.c_void_p),
                ("suboffsets", ctypes.c_void_p), ("internal", ctypes.c_void_p)]


def _library() -> str:
    """Where libhelpc is: $HELPC_LIBRARY, the installation's own, the loader's."""
    if os.environ.get("HELPC_LIBRARY"):
        return os.environ["HELPC_LIBRARY"]
    try:
        from . import _location  # type: ignore[attr-defined]
    except ImportError:  # the package as it stands in the source tree, or installed by pip
        return "libhelpc.so.1"
    beside = os.path.normpath(os.path.join(os.path.dirname(__file__), _location.LIBRARY))
    return beside if os.path.exists(beside) else "libhelpc.so.1"


def _load() -> ctypes.CDLL:
    where = _library()
    try:
        lib = ctypes.CDLL(where, use_errno=True)
    except OSError as error:
        raise ImportError("helpc needs the shared library libhelpc.so.1 (%s); set HELPC_LIBRARY to its path"
                          % error) from error
    p, i, s, c, v = ctypes.c_void_p, ctypes.c_int, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_void_p
    pi = ctypes.POINTER(ctypes.c_int)
    signatures = {
        "helpc_version": ([], c),
        "helpc_version_number": ([], i),
        "helpc_strerror": ([i], c),
        "helpc_errmsg": ([p], c),
        "helpc_open": ([c, ctypes.POINTER(p)], i),
        "helpc_open_borrowed": ([v, s, ctypes.POINTER(p)], i),
        "helpc_close": ([p], None),
        "helpc_section_count": ([p], i),
        "helpc_area_count": ([p], i),
        "helpc_get_area": ([p, i, pi, pi], i),
        "helpc_find_section": ([p, c, pi], i),
        "helpc_find_section_cp437": ([p, c, s, pi], i),
        "helpc_section_identifier": ([p, i, pi], i),
        "helpc_find_identifier": ([p, i, pi], i),
        "helpc_section_title": ([p, i, c, s], i),
        "helpc_page_text": ([p, i, c, s], i),
        "helpc_palette": ([i, ctypes.POINTER(ctypes.c_ubyte)], i),
        "helpc_line_count": ([p, i], i),
        "helpc_link_count": ([p, i], i),
        "helpc_run_count": ([p, i, i], i),
        "helpc_get_link": ([p, i, i, ctypes.POINTER(_Link)], i),
        "helpc_get_run": ([p, i, i, i, ctypes.POINTER(_Run)], i),
        "helpc_run_text": ([p, i, i, i, c, s], i),
        "helpc_line_text": ([p, i, i, c, s], i),
        "helpc_line_cells": ([p, i, i, ctypes.POINTER(_Cell), s], i),
        "helpc_search": ([p, c, i, ctypes.POINTER(_Place), s, ctypes.POINTER(_Match)], i),
        "helpc_fault_count": ([p], i),
        "helpc_fault": ([p, i, ctypes.POINTER(ctypes.c_uint64), c, s], i),
    }
    for name, (args, result) in signatures.items():
        f = getattr(lib, name)
        f.argtypes = args
        f.restype = result
    return lib


_lib = _load()

_get_buffer = ctypes.pythonapi.PyObject_GetBuffer
_get_buffer.argtypes = [ctypes.py_object, ctypes.POINTER(_Buffer), ctypes.c_int]
_get_buffer.restype = ctypes.c_int
_release_buffer = ctypes.pythonapi.PyBuffer_Release
_release_buffer.argtypes = [ctypes.POINTER(_Buffer)]
_release_buffer.restype = None


def version() -> str:
    """The library's version, "MAJOR.MINOR.PATCH"."""
    return str(_lib.helpc_version().decode())


def version_number() -> int:
    """The library's version as MAJOR * 10000 + MINOR * 100 + PATCH."""
    return int(_lib.helpc_version_number())


def _rgb(index: int) -> Tuple[int, int, int]:
    rgb = (ctypes.c_ubyte * 3)()
    _lib.helpc_palette(index, rgb)
    return (rgb[0], rgb[1], rgb[2])


PALETTE: Tuple[Tuple[int, int, int], ...] = tuple(_rgb(k) for k in range(16))
"""The RGB values of the palette numbers 0 to 15, as the text screen shows them."""


class Error(OSError):
    """A help file that cannot be opened or read, or a call that failed:
    `code` is the library's, `faults` a list of (offset, text)."""

    def __init__(self, code: int, message: Optional[str] = None, faults: Iterable[Tuple[int, str]] = (),
                 error: int = 0, filename: Optional[str] = None):
        self.code = code
        self.faults = list(faults)
        text = message or _lib.helpc_strerror(code).decode()
        if self.faults:
            text += ": " + "; ".join("offset %d: %s" % f for f in self.faults)
        self.message = text
        if error:
            super().__init__(error, text)  # errno and strerror
        else:
            super().__init__(text)
        self.filename = filename

    def __str__(self) -> str:
        return self.message


class FormatError(Error):
    """Bytes that are no help file at all."""


class DamagedError(Error):
    """A help file with faults, opened without damaged=True."""


class ChangedError(Error):
    """The file changed under the handle since it was opened."""


class _FileNotFound(Error, FileNotFoundError):
    pass


class _IsADirectory(Error, IsADirectoryError):
    pass


class _Permission(Error, PermissionError):
    pass


_BY_ERRNO = {_errno.ENOENT: _FileNotFound, _errno.ENOTDIR: _FileNotFound, _errno.EISDIR: _IsADirectory,
             _errno.EACCES: _Permission, _errno.EPERM: _Permission}
_BY_CODE = {_E_FORMAT: FormatError, _E_CHANGED: ChangedError}


def _raise(code: int, message: str, error: int = 0, filename: Optional[str] = None) -> NoReturn:
    if code == _E_MEMORY:
        raise MemoryError(message)
    if code in (_E_OPEN, _E_READ) and error in _BY_ERRNO:
        raise _BY_ERRNO[error](code, message, error=error, filename=filename)
    raise _BY_CODE.get(code, Error)(code, message, error=error if code in (_E_OPEN, _E_READ) else 0,
                                    filename=filename)


def _int(value: object, name: str) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("%s must be an int, not %s" % (name, type(value).__name__))
    return value


def _text(value: object, name: str) -> bytes:
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (name, type(value).__name__))
    if "\0" in value:
        raise ValueError("embedded null character in %s" % name)
    return value.encode("utf-8", "surrogatepass")


class Link(NamedTuple):
    """A link of a page: the section it leads to (None for none), its style
    ("angle" for \\<...>, "square" for \\[...]), its line and cells."""
    target: Optional[int]
    style: str
    line: int
    cells: range


class Run(NamedTuple):
    """A run of cells alike in colours and link: its text, its cells, its
    palette colours (0 to 15) and the index of its link in the page, or None."""
    text: str
    cells: range
    foreground: int
    background: int
    link: Optional[int]


class Cell(NamedTuple):
    """A cell of a line (cell k is character k of the line's text): its
    character, the file's byte for it (code page 437), its colours and its
    link's index, or None."""
    char: str
    byte: int
    foreground: int
    background: int
    link: Optional[int]


class Match(NamedTuple):
    """A place where the words stand: cells column to end - 1 of a line."""
    section: int
    line: int
    column: int
    end: int


Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]


class HelpFile:
    """A help file, from a path (str or os.PathLike) or from bytes in
    memory (bytes, bytearray, memoryview, mmap or any object of the buffer
    protocol), which are read where they are, not copied: the object stays
    held (a bytearray cannot be resized) until close()."""

    def __init__(self, source: Source, damaged: bool = False):
        self._lock = threading.RLock()
        self._handle = ctypes.c_void_p()
        self._buffer: Optional[_Buffer] = None
        if not isinstance(damaged, bool):
            raise TypeError("damaged must be a bool, not %s" % type(damaged).__name__)
        if isinstance(source, (str, os.PathLike)):
            path = os.fspath(source)
            if isinstance(path, bytes):
                raise TypeError("source must be a str path or bytes in memory, not a bytes path")
            if "\0" in path:
                raise ValueError("embedded null byte")
            encoded = os.fsencode(path)
            code = _lib.helpc_open(encoded, ctypes.byref(self._handle))
            if code != _OK:
                error = ctypes.get_errno()
                _raise(code, _lib.helpc_errmsg(None).decode("utf-8", "replace"), error, path)
        else:
            try:
                view = memoryview(source)
            except TypeError:
                raise TypeError("source must be a path or bytes in memory, not %s" % type(source).__name__) from None
            view.release()
            buffer = _Buffer()
            if _get_buffer(source, ctypes.byref(buffer), 0) != 0:  # PyBUF_SIMPLE: contiguous bytes
                raise TypeError("source must be contiguous bytes")
            self._buffer = buffer
            code = _lib.helpc_open_borrowed(buffer.buf, buffer.len, ctypes.byref(self._handle))
            if code != _OK:
                message = _lib.helpc_errmsg(None).decode("utf-8", "replace")
                self._release()
                _raise(code, message)
        self.faults: List[Tuple[int, str]] = self._faults()
        if self.faults and not damaged:
            faults = self.faults
            self.close()
            raise DamagedError(_OK, "the help file has faults", faults)

    def _release(self) -> None:
        if self._buffer is not None:
            _release_buffer(ctypes.byref(self._buffer))
            self._buffer = None

    def close(self) -> None:
        """Closes the file and lets go of its bytes; closing again is let be."""
        lock = getattr(self, "_lock", None)
        if lock is None:
            return
        with lock:
            if self._handle:
                _lib.helpc_close(self._handle)
                self._handle = ctypes.c_void_p()
            self._release()

    def __enter__(self) -> "HelpFile":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def _check(self) -> ctypes.c_void_p:
        if not self._handle:
            raise ValueError("the help file is closed")
        return self._handle

    def _fail(self, code: int) -> NoReturn:
        _raise(code, _lib.helpc_errmsg(self._handle).decode("utf-8", "replace"))

    def _string(self, call: Callable[..., int], *args: Any) -> str:
        """A snprintf-style call's whole string, as text."""
        n = call(*args, None, 0)
        if n < 0:
            self._fail(n)
        buf = ctypes.create_string_buffer(n + 1)
        n = call(*args, buf, n + 1)
        if n < 0:
            self._fail(n)
        return str(buf.raw[:n].decode("utf-8"))

    def _count(self, n: int) -> int:
        if n < 0:
            self._fail(n)
        return n

    def _faults(self) -> List[Tuple[int, str]]:
        h = self._handle
        faults = []
        for i in range(_lib.helpc_fault_count(h)):
            offset = ctypes.c_uint64()
            text = self._string(lambda b, n: int(_lib.helpc_fault(h, i, ctypes.byref(offset), b, n)))
            faults.append((offset.value, text))
        return faults

    def _page(self, section: object) -> int:
        section = _int(section, "section")
        if section != CONTENTS and not 0 <= section < _lib.helpc_section_count(self._handle):
            raise IndexError("no section %r" % (section,))
        return section

    @property
    def sections(self) -> range:
        """The section numbers, range(count)."""
        with self._lock:
            return range(_lib.helpc_section_count(self._check()))

    @property
    def areas(self) -> List[range]:
        """For each area from 1 on, its sections as a range (empty for none)."""
        with self._lock:
            h = self._check()
            result = []
            for k in range(1, _lib.helpc_area_count(h) + 1):
                first, last = ctypes.c_int(), ctypes.c_int()
                self._count(_lib.helpc_get_area(h, k, ctypes.byref(first), ctypes.byref(last)))
                result.append(range(first.value, last.value + 1) if first.value >= 0 else range(0))
            return result

    def find(self, name: Union[str, bytes]) -> Optional[int]:
        """The section that a link to `name` leads to, or None. A name is
        text (as title() gives it), or bytes of the file's code page (437)
        as the help source writes them."""
        with self._lock:
            h, n = self._check(), ctypes.c_int()
            if isinstance(name, (bytes, bytearray)):
                code = _lib.helpc_find_section_cp437(h, bytes(name), len(name), ctypes.byref(n))
            else:
                code = _lib.helpc_find_section(h, _text(name, "name"), ctypes.byref(n))
            if code == _E_NOT_FOUND:
                return None
            self._count(code)
            return int(n.value)

    def identifier(self, section: int) -> Optional[int]:
        """The section's help-context number (its heading's \\'n'), or None."""
        with self._lock:
            h, n = self._check(), self._page(section)
            if n == CONTENTS:
                return None
            value = ctypes.c_int()
            code = _lib.helpc_section_identifier(h, n, ctypes.byref(value))
            if code == _E_NOT_FOUND:
                return None
            self._count(code)
            return int(value.value)

    def find_identifier(self, identifier: int) -> Optional[int]:
        """The first section with that help-context number, or None: what an
        application's F1 key shows."""
        with self._lock:
            h, n = self._check(), ctypes.c_int()
            identifier = _int(identifier, "identifier")
            if not -(1 << 31) <= identifier < (1 << 31):
                return None
            code = _lib.helpc_find_identifier(h, identifier, ctypes.byref(n))
            if code == _E_NOT_FOUND:
                return None
            self._count(code)
            return int(n.value)

    def title(self, section: int) -> str:
        with self._lock:
            return self._string(_lib.helpc_section_title, self._check(), self._page(section))

    def page_text(self, section: int) -> str:
        """The page as `hlptool view FILE N --color=never` prints it."""
        with self._lock:
            return self._string(_lib.helpc_page_text, self._check(), self._page(section))

    def links(self, section: int) -> List[Link]:
        with self._lock:
            h, n = self._check(), self._page(section)
            result = []
            for k in range(self._count(_lib.helpc_link_count(h, n))):
                raw = _Link()
                self._count(_lib.helpc_get_link(h, n, k, ctypes.byref(raw)))
                result.append(Link(raw.target if raw.target >= 0 else None, "square" if raw.square else "angle",
                                   raw.line, range(raw.from_, raw.to)))
            return result

    def runs(self, section: int) -> List[List[Run]]:
        """The page's lines, each a list of runs."""
        with self._lock:
            h, n = self._check(), self._page(section)
            lines = []
            for line in range(self._count(_lib.helpc_line_count(h, n))):
                runs = []
                for k in range(self._count(_lib.helpc_run_count(h, n, line))):
                    raw = _Run()
                    self._count(_lib.helpc_get_run(h, n, line, k, ctypes.byref(raw)))
                    runs.append(Run(self._string(_lib.helpc_run_text, h, n, line, k), range(raw.from_, raw.to),
                                    raw.foreground, raw.background, raw.link if raw.link >= 0 else None))
                lines.append(runs)
            return lines

    def cells(self, section: int, line: int) -> List[Cell]:
        """The cells of one line of a page."""
        with self._lock:
            h, n = self._check(), self._page(section)
            line = _int(line, "line")
            count = self._count(_lib.helpc_line_cells(h, n, line, None, 0))
            raw = (_Cell * count)()
            self._count(_lib.helpc_line_cells(h, n, line, raw, count))
            return [Cell(chr(c.glyph), c.byte, c.foreground, c.background, c.link if c.link >= 0 else None)
                    for c in raw]

    def line_text(self, section: int, line: int) -> str:
        """The text of one line of a page, a character a cell."""
        with self._lock:
            h, n = self._check(), self._page(section)
            return self._string(_lib.helpc_line_text, h, n, _int(line, "line"))

    def search(self, words: str, start: Tuple[int, int, int] = (0, 0, 0),
               backward: bool = False) -> Iterator[Match]:
        """The places where `words` stand in a section's page, one at a time
        as they are asked for, letter case (A to Z) ignored as the viewer's
        search ignores it; forward from `start` (section, line, column), or
        backward from it (start=(len(f.sections), 0, 0) for the end). The
        contents page is not searched."""
        encoded = _text(words, "words")
        if not isinstance(start, tuple) or len(start) != 3:
            raise TypeError("start must be a tuple (section, line, column)")
        place = _Place(*(_int(v, "start") for v in start))
        if not isinstance(backward, bool):
            raise TypeError("backward must be a bool, not %s" % type(backward).__name__)
        direction = _BACKWARD if backward else _FORWARD
        return self._search(encoded, direction, place)

    def _search(self, words: bytes, direction: int, place: _Place) -> Iterator[Match]:
        m = _Match()
        while True:
            with self._lock:
                code = _lib.helpc_search(self._check(), words, direction, ctypes.byref(place), _SEARCH_STEP,
                                         ctypes.byref(m))
                if code == _E_NOT_FOUND:
                    return
                if code < 0:
                    self._fail(code)
            if code == _OK:
                yield Match(m.section, m.line, m.from_, m.to)
