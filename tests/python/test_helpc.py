"""helpc from Python, over the worked example: a file of two sections in
one area, from disk and from bytes, sound and damaged; and over the example
manual, whose every page must read as hlptool view prints it. $HELPC and
$HLPTOOL name the build's programs, $HELPC_MANUAL the manual's source."""

import os
import subprocess
import sys
import threading

import helpc
import pytest

WORKED = (b"\x0e\\section Intro" b"\x0fHello \\<1 Next>" b"\x0d\\section Next" b"\x03Bye"
          b"\x00\x00\x01\x00"
          b"\x00\x00\x00\x00\x1f\x00\xff\xff" b"\x1f\x00\x00\x00\x12\x00\x07\x00"
          b"\x31\x00\x00\x00\x01\x00\x01\x00\x02\x00")


@pytest.fixture(params=["bytes", "path"])
def worked(request, tmp_path):
    if request.param == "bytes":
        source = WORKED
    else:
        source = tmp_path / "worked.hlp"
        source.write_bytes(WORKED)
    with helpc.HelpFile(source) as f:
        yield f


def test_sections_names_and_pages(worked):
    assert list(worked.sections) == [0, 1]
    assert worked.areas == [range(0, 2)]
    assert worked.find("intro") == 0 and worked.find("  NEXT\t") == 1
    assert worked.find("dummy") is None and worked.find("nowhere") is None
    assert [worked.title(n) for n in worked.sections] == ["Intro", "Next"]
    assert worked.title(helpc.CONTENTS) == "Contents"
    assert worked.page_text(0) == "Intro\nHello <Next>\n"
    assert worked.faults == []
    with pytest.raises(IndexError):
        worked.page_text(2)


def test_display_model(worked):
    [[plain, link]] = worked.runs(0)
    assert (plain.text, plain.foreground, plain.background, plain.link) == ("Hello ", 7, 0, None)
    assert (link.text, link.foreground, link.background, link.link) == ("Next", 0, 3, 0)
    [only] = worked.links(0)
    assert (only.target, only.style, only.line, only.cells) == (1, "angle", 0, range(6, 10))
    assert [l.target for l in worked.links(helpc.CONTENTS)] == [0, 1]


def test_damaged_files_raise_with_their_faults():
    damaged = bytearray(WORKED)
    damaged[15] = 0xFF
    with pytest.raises(helpc.DamagedError) as raised:
        helpc.HelpFile(bytes(damaged))
    assert raised.value.faults[0][0] == 15 and isinstance(raised.value, helpc.Error)
    with helpc.HelpFile(bytes(damaged), damaged=True) as f:
        # The bad line is lost, not its page and title.
        assert f.title(0) == "Intro" and f.page_text(0) == "Intro\n" and f.page_text(1) == "Next\nBye\n"


@pytest.mark.parametrize("case, error, builtin", [
    ("missing", helpc.Error, FileNotFoundError),
    ("folder", helpc.Error, IsADirectoryError),
    ("empty", helpc.FormatError, None),
    ("text", helpc.FormatError, None),
    ("empty bytes", helpc.FormatError, None),
    ("fifo", helpc.Error, None),
    ("device", helpc.Error, None),
])
def test_opens_that_fail_raise_what_python_raises(case, error, builtin, tmp_path):
    source = {"missing": tmp_path / "nowhere.hlp", "folder": tmp_path, "empty": tmp_path / "empty.hlp",
              "text": tmp_path / "passwd", "empty bytes": b"", "fifo": tmp_path / "fifo",
              "device": "/dev/zero"}[case]
    if case == "fifo":
        os.mkfifo(source)  # with no writer: refused at once, never waited on
    elif case == "empty":
        source.write_bytes(b"")
    elif case == "text":
        source.write_bytes(b"root:x:0:0:root:/root:/bin/bash\n")
    with pytest.raises(error) as raised:
        helpc.HelpFile(source)
    assert isinstance(raised.value, OSError)
    if builtin is not None:
        assert isinstance(raised.value, builtin) and raised.value.filename == str(source)
    elif case in ("fifo", "device"):
        assert "not a regular file" in str(raised.value) and raised.value.errno is None
    else:
        assert "no help file" in str(raised.value)


@pytest.mark.parametrize("call, error", [
    (lambda: helpc.HelpFile("m.hlp\0x"), ValueError),
    (lambda: helpc.HelpFile(42), TypeError),
    (lambda: helpc.HelpFile(b"m.hlp".decode(), damaged="yes"), TypeError),
])
def test_bad_sources_raise_as_open_does(call, error):
    with pytest.raises(error):
        call()


@pytest.mark.parametrize("call, error, names", [
    (lambda f: list(f.search("help\0zzz")), ValueError, "words"),
    (lambda f: list(f.search(b"help")), TypeError, "words"),
    (lambda f: list(f.search("e", start=(0, "0", 0))), TypeError, "start"),
    (lambda f: f.find("Intro\0Next"), ValueError, "name"),
    (lambda f: f.find(3), TypeError, "name"),
    (lambda f: f.title("0"), TypeError, "section"),
    (lambda f: f.page_text(None), TypeError, "section"),
    (lambda f: f.page_text(True), TypeError, "section"),
    (lambda f: f.find_identifier("7"), TypeError, "identifier"),
    (lambda f: f.cells(0, 0.0), TypeError, "line"),
    (lambda f: f.links(-2), IndexError, "section"),
    (lambda f: f.cells(0, 5), helpc.Error, "line"),
])
def test_bad_arguments_raise_naming_them(worked, call, error, names):
    with pytest.raises(error) as raised:
        call(worked)
    assert names in str(raised.value)


def test_find_takes_text_and_code_page_bytes(worked):
    assert worked.find(b"intro") == 0 and worked.find("Intro") == 0
    assert worked.find("Intr\u00f6") is None and worked.find("\u4e00") is None


def _help_file(*sections):
    """A help file of one area: each section (heading, lines, identifier)."""
    import struct
    bodies, table, most = b"", b"", 1
    for heading, lines, identifier in sections:
        body = b"".join(bytes([len(s)]) + s for s in [heading] + lines)
        table += struct.pack("<IHh", len(bodies), len(body), identifier)
        bodies += body
        most = max(most, 1 + len(lines))
    area = struct.pack("<hh", 0, len(sections) - 1)
    return bodies + area + table + struct.pack("<IhHH", len(bodies), len(sections) - 1, 1, most)


def test_accented_titles_find_their_sections():
    data = _help_file((b"\\section Caf\x82", [b"\x82t\x82"], 100), (b"\\section Suite", [], -1))
    with helpc.HelpFile(data) as f:
        assert f.title(0) == "Caf\u00e9" and f.find(f.title(0)) == 0 and f.find(b"CAF\x82") == 0
        assert [(c.char, c.byte) for c in f.cells(0, 0)] == [("\u00e9", 0x82), ("t", ord("t")), ("\u00e9", 0x82)]
        assert f.line_text(0, 0) == "\u00e9t\u00e9"
        assert f.find_identifier(100) == 0


def test_context_help(worked):
    # F1 on a dialog whose help-context number is 7 shows section 1.
    assert worked.find_identifier(7) == 1 and worked.identifier(1) == 7
    assert worked.identifier(0) is None and worked.find_identifier(8) is None
    assert worked.find_identifier(-1) is None and worked.find_identifier(1 << 40) is None


def test_search_iterates_lazily_with_the_match_end(worked):
    assert list(worked.search("e")) == [(0, 0, 1, 2), (0, 0, 7, 8), (1, 0, 2, 3)]
    assert list(worked.search("hELLO n")) == [helpc.Match(0, 0, 0, 7)]
    assert list(worked.search("Contents")) == [] and list(worked.search("")) == []
    found = worked.search("e")
    assert next(found).end == 2  # one at a time
    assert list(worked.search("e", start=(2, 0, 0), backward=True)) == [(1, 0, 2, 3), (0, 0, 7, 8), (0, 0, 1, 2)]
    assert list(worked.search("e", start=(0, 0, 2))) == [(0, 0, 7, 8), (1, 0, 2, 3)]


def test_search_is_the_views(worked):
    # From one place to the next, as hlptool view's n goes: places in a line
    # do not overlap, and letters beyond A to Z match themselves alone.
    assert [m.column for m in worked.search("L")] == [2, 3]
    assert list(worked.search("lo nE")) == [(0, 0, 3, 8)]
    assert list(worked.search("\u00e9")) == [] and list(worked.search("\u00c9")) == []


def test_cells_and_palette(worked):
    cells = worked.cells(0, 0)
    assert "".join(c.char for c in cells) == "Hello Next"
    assert (cells[6].byte, cells[6].foreground, cells[6].background, cells[6].link) == (ord("N"), 0, 3, 0)
    assert helpc.PALETTE[1] == (0, 0, 0xAA) and helpc.PALETTE[15] == (0xFF, 0xFF, 0xFF) and len(helpc.PALETTE) == 16


def test_bytes_are_borrowed_and_held(tmp_path):
    data = bytearray(WORKED)
    f = helpc.HelpFile(data)
    with pytest.raises(BufferError):
        data.extend(b"x")  # held while the file is open
    data[46] = ord("X")
    assert f.page_text(1) == "Next\nXye\n"  # read where they are
    f.close()
    data.extend(b"x")
    with helpc.HelpFile(memoryview(WORKED)) as g:
        assert g.title(0) == "Intro"


def test_file_changed_under_the_handle(tmp_path):
    path = tmp_path / "worked.hlp"
    path.write_bytes(WORKED)
    with helpc.HelpFile(path) as f:
        assert f.page_text(0).startswith("Intro")
        path.write_bytes(WORKED[:46] + b"Bye, longer" + WORKED[49:])
        with pytest.raises(helpc.ChangedError):
            f.page_text(1)


def test_one_file_shared_by_eight_threads():
    f = helpc.HelpFile(WORKED)
    errors = []

    def work(k):
        try:
            for i in range(1250):
                n = (i + k) % 3 - 1
                assert f.page_text(n) == expected[n]
                if i % 50 == 0:
                    assert len(list(f.search("e"))) == 3
                    assert f.runs(0)[0][1].text == "Next"
        except Exception as error:  # pragma: no cover - reported below
            errors.append(error)

    expected = {n: f.page_text(n) for n in (-1, 0, 1)}
    threads = [threading.Thread(target=work, args=(k,)) for k in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    f.close()
    assert errors == []


def test_closed_file_refuses_calls():
    f = helpc.HelpFile(WORKED)
    f.close()
    f.close()
    with pytest.raises(ValueError):
        f.page_text(0)


@pytest.fixture(scope="module")
def manual(tmp_path_factory):
    if not all(os.environ.get(v) for v in ("HELPC", "HLPTOOL", "HELPC_MANUAL")):
        pytest.skip("HELPC, HLPTOOL and HELPC_MANUAL name the build's programs and the manual")
    path = tmp_path_factory.mktemp("manual") / "manual.hlp"
    subprocess.run([os.environ["HELPC"], os.environ["HELPC_MANUAL"], str(path)], check=True)
    return path


def test_manual_pages_read_as_hlptool_view_prints_them(manual):
    with helpc.HelpFile(manual) as f:
        assert f.find("Contents") == 0 and f.faults == []
        assert len(f.sections) > 100 and sum(len(a) for a in f.areas) == len(f.sections)
        for n in f.sections:
            shown = subprocess.run([os.environ["HLPTOOL"], "view", "--color=never", str(manual), str(n)],
                                   check=True, capture_output=True).stdout.decode("utf-8")
            assert f.page_text(n) == shown, "section %d" % n
            # The runs and links give the same lines, the links bracketed.
            lines = ["".join(r.text for r in runs) for runs in f.runs(n)]
            for link in reversed(f.links(n)):
                assert link.target is None or link.target in f.sections
                text = lines[link.line]
                left, right = "[]" if link.style == "square" else "<>"
                lines[link.line] = (text[:link.cells.start] + left + text[link.cells.start:link.cells.stop]
                                    + right + text[link.cells.stop:])
            assert lines == shown.split("\n")[1:-1], "section %d" % n
        # Each place found holds the words, and a link's target is found again
        # by its title.
        for n, line, column, end in f.search("help file"):
            text = "".join(r.text for r in f.runs(n)[line])
            assert text[column:end].lower() == "help file"
        # Every title finds its section again, accented letters and all (a
        # backslash in a title is an escape in a link's target).
        titles = [f.title(n) for n in f.sections]
        for n, t in enumerate(titles):
            assert "\\" in t or f.find(t) in range(n + 1), t
        assert f.find(f.title(f.links(0)[0].target)) == f.links(0)[0].target


def test_import_without_the_library_says_what_is_missing(tmp_path):
    env = dict(os.environ, HELPC_LIBRARY=str(tmp_path / "libhelpc.so.1"))
    run = subprocess.run([sys.executable, "-c", "import helpc"], env=env, capture_output=True, text=True)
    assert run.returncode != 0
    assert "ImportError: helpc needs the shared library libhelpc.so.1" in run.stderr


def test_version():
    assert helpc.version().count(".") == 2
    major, minor, patch = map(int, helpc.version().split("."))
    assert helpc.version_number() == major * 10000 + minor * 100 + patch
    # pip's metadata names the same version.
    pyproject = os.path.join(os.path.dirname(helpc.__file__), "..", "pyproject.toml")
    with open(pyproject, encoding="utf-8") as f:
        assert 'version = "%s"' % helpc.version() in f.read()


def test_pip_installs_the_package_offline_in_a_venv(tmp_path):
    # Debian's setuptools and wheel (python3-setuptools, python3-wheel) seen
    # from the venv build it; nothing is fetched.
    import shutil
    # A copy, so that the build leaves nothing in the source tree.
    root = str(tmp_path / "python")
    shutil.copytree(os.path.join(os.path.dirname(helpc.__file__), ".."), root,
                    ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
    venv = tmp_path / "venv"
    made = subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", str(venv)], capture_output=True, text=True)
    if made.returncode != 0:
        pytest.skip("no venv: " + made.stderr.strip())
    python = str(venv / "bin" / "python")
    if subprocess.run([python, "-c", "import setuptools, wheel"], capture_output=True).returncode != 0:
        pytest.skip("no setuptools or wheel (Debian packages python3-setuptools, python3-wheel)")
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", "--no-build-isolation", root], check=True,
                   env=dict(os.environ, PIP_NO_CACHE_DIR="1"), cwd=str(tmp_path))
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    (tmp_path / "w.hlp").write_bytes(WORKED)
    run = subprocess.run([python, "-c", "import helpc, sys; print(helpc.__file__); print(helpc.HelpFile(sys.argv[1]).title(1))",
                          str(tmp_path / "w.hlp")], capture_output=True, text=True, env=env, cwd=str(tmp_path), check=True)
    where, title = run.stdout.split("\n")[:2]
    assert str(venv) in where and title == "Next"
