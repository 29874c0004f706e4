"""helpc from Python, over the worked example: a file of two sections in
one area, from disk and from bytes, sound and damaged."""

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
        assert f.title(0) == "section 0" and f.page_text(1) == "Next\nBye\n"
    with pytest.raises(helpc.Error) as raised:
        helpc.HelpFile("/nonexistent/help.hlp")
    assert raised.value.code == -2 and raised.value.faults == []


def test_version():
    assert helpc.version().count(".") == 2
