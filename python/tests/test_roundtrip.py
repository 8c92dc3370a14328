"""State saved by one Python process comes back in the next, as the C++ keeper's does."""
import pytest


def test_form_values_come_back_exactly(run):
    first = run("form-save", "Zoë's \"notes\" \\ 1")
    assert first["saved"] == [True]
    assert first["state"]["name"] == "Zoë's \"notes\" \\ 1"
    restored = run("form-restore")["state"]
    assert restored == first["state"]
    # Not the window's defaults: the comparison above would pass on a keeper that kept nothing.
    assert restored["agree"] and restored["bold"] and restored["expanded"] == ["fruit"]
    assert restored["current"] == "fruit-two"


@pytest.mark.parametrize("finishes, expected", [
    (["accepted"], "accepted"),
    (["rejected"], ""),
    (["accepted", "rejected"], "accepted"),
])
def test_dialog_keeps_values_when_accepted(run, finishes, expected):
    for action in finishes:
        run("dialog", action)
    assert run("dialog", "show")["found"] == expected


def test_two_users_switched_from_python(run):
    first = run("users")
    assert first["users"] == ["alice", "bob"]
    assert first["changes"] == ["alice", "bob"]
    second = run("users")
    assert second["found"] == {"bob": "text of bob", "alice": "text of alice"}
    assert second["changes"] == ["alice", "bob"]
    assert second["stateFile"].endswith("form-bob.INI")
