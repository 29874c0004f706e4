"""helpc from Python, over the worked example: a file of two sections in
one area, from disk and from bytes, sound and damaged; and over the example
manual, whose every page must read as hlptool view prints it. $HELPC and
$HLPTOOL name the build's programs, $HELPC_MANUAL the manual's source."""

import os
import subprocess
import sys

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
    assert worked.find("intro") == 0 and worked.find("  NEXT ") == 1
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
    with pytest.raises(helpc.Error) as raised:
        helpc.HelpFile(bytes(damaged))
    assert raised.value.faults == [(15, "section 0: string of length 255 runs past the end of the body at 31")]
    with helpc.HelpFile(bytes(damaged), damaged=True) as f:
        # The bad line is lost, not its page and title.
        assert f.title(0) == "Intro" and f.page_text(0) == "Intro\n" and f.page_text(1) == "Next\nBye\n"
    with pytest.raises(helpc.Error) as raised:
        helpc.HelpFile("/nonexistent/help.hlp")
    assert raised.value.code == -2 and raised.value.faults == []


def test_find_takes_names_as_the_source_writes_them(worked):
    assert worked.find(b"intro") == 0
    assert worked.find("Intro\0Next") is None  # a NUL would end the name short
    assert worked.find("Intr\u00f6") is None and worked.find("\u4e00") is None
    with pytest.raises(IndexError):
        worked.links(-2)


def test_search_finds_every_place_case_ignored(worked):
    assert worked.search("e") == [(0, 0, 1), (0, 0, 7), (1, 0, 2)]
    assert worked.search("hELLO n") == [(0, 0, 0)]
    assert worked.search("Contents") == [] and worked.search("") == []


def test_search_is_the_views(worked):
    # From one place to the next, as hlptool view's n goes: places in a line
    # do not overlap, and letters beyond A to Z match themselves alone.
    assert worked.search("L") == [(0, 0, 2), (0, 0, 3)]
    assert worked.search("lo nE") == [(0, 0, 3)]
    assert worked.search("\u00e9") == [] and worked.search("\u00c9") == []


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
        for n, line, column in f.search("help file"):
            text = "".join(r.text for r in f.runs(n)[line])
            assert text[column:column + 9].lower() == "help file"
        assert f.find(f.title(f.links(0)[0].target)) == f.links(0)[0].target


def test_import_without_the_library_says_what_is_missing(tmp_path):
    env = dict(os.environ, HELPC_LIBRARY=str(tmp_path / "libhelpc.so.1"))
    run = subprocess.run([sys.executable, "-c", "import helpc"], env=env, capture_output=True, text=True)
    assert run.returncode != 0
    assert "ImportError: helpc needs the shared library libhelpc.so.1" in run.stderr


def test_version():
    assert helpc.version().count(".") == 2
