"""The binding's API as Python code meets it: types, errors and ownership."""
import gc

import pytest
from PyQt6 import sip
from PyQt6.QtCore import QObject
from PyQt6.QtWidgets import QLineEdit, QVBoxLayout, QWidget

import tenax


@pytest.fixture
def window(app, tmp_path):
    w = QWidget(objectName="window")
    QVBoxLayout(w).addWidget(QLineEdit(objectName="field"))
    options = tenax.KeeperOptions()
    options.directory = str(tmp_path)
    options.handleSignals = False
    w.keeper = tenax.Keeper(w, "api", options)
    yield w
    sip.delete(w)


def test_types_have_the_cpp_names():
    assert issubclass(tenax.Keeper, QObject)
    options = tenax.KeeperOptions()
    assert (options.saveOnChangeDelayMs, options.handleSignals, options.autoSave) == (-1, True, True)
    assert options.dialogValues is tenax.KeeperOptions.DialogValues.OnAccept
    assert tenax.Keeper.UnsavedState.Abandon in tenax.Keeper.UnsavedState
    assert tenax.Diagnostic.Severity.Error.name == "Error"
    assert tenax.Keeper.ExcludeProperty == "tenaxExclude"
    assert tenax.severityOf(tenax.NotKept.Failed) is tenax.Diagnostic.Severity.Error
    assert tenax.toString(tenax.NotKept.NoName)


@pytest.mark.parametrize("call, error, message", [
    (lambda w: tenax.Keeper(None), TypeError, "NoneType"),
    (lambda w: tenax.Keeper("window"), TypeError, "str"),
    (lambda w: tenax.Keeper(w, 42), TypeError, "int"),
    (lambda w: w.keeper.keep(None, "key"), TypeError, "NoneType"),
    (lambda w: w.keeper.keep(QWidget(), "key"), ValueError, "not under the kept window"),
    (lambda w: w.keeper.keep(w, "key"), ValueError, "not under the kept window"),
    (lambda w: w.keeper.keep(QLineEdit(w), ""), ValueError, "empty key"),
    (lambda w: w.keeper.keep(QLineEdit(w), "a]b"), ValueError, "control character"),
    (lambda w: [w.keeper.keep(QLineEdit(w), k) for k in ("same", "SAME")], ValueError,
     "kept already"),
    (lambda w: setattr(tenax.KeeperOptions(), "autoSave", "yes"), TypeError, ""),
    (lambda w: w.keeper.addUser(""), ValueError, ""),
    (lambda w: [w.keeper.addUser(n) for n in ("ann", "ANN")], ValueError, ""),
    (lambda w: w.keeper.addUser("a/b"), ValueError, ""),
    (lambda w: w.keeper.switchUser("nobody"), ValueError, ""),
    (lambda w: [w.keeper.addUser("ann"), w.keeper.switchUser("ann"),
                w.keeper.deleteUser("ann")], ValueError, ""),
    (lambda w: w.keeper.switchUser("ann", "Abandon"), TypeError, ""),
])
def test_bad_input_raises(window, call, error, message):
    with pytest.raises(error, match=message):
        call(window)


def test_refusals_keep_what_is_kept(window):
    field = QLineEdit(window)
    window.keeper.keep(field, "extra")
    with pytest.raises(ValueError):
        window.keeper.keep(QLineEdit(window), "extra")
    field.setText("typed")
    assert window.keeper.save()
    field.setText("")
    assert window.keeper.restore()
    assert field.text() == "typed"


def test_diagnostics_are_python_objects(window):
    QLineEdit(window)  # no name: not kept
    found = [d for d in window.keeper.diagnostics() if d.reason is tenax.NotKept.NoName]
    assert len(found) == 1
    assert found[0].className == "QLineEdit"
    assert found[0].severity is tenax.Diagnostic.Severity.Warning
    assert repr(found[0]).startswith("Diagnostic(") and "QLineEdit" in repr(found[0])


def test_keeper_goes_with_its_window_only(app, tmp_path):
    w = QWidget()
    options = tenax.KeeperOptions()
    options.directory = str(tmp_path)
    options.handleSignals = False
    keeper = tenax.Keeper(w, "owned", options)
    assert keeper.parent() is w
    del keeper
    gc.collect()
    # Python's reference was not the owner: the keeper lives on with the window.
    keeper = w.findChild(tenax.Keeper)
    assert keeper is not None and not sip.isdeleted(keeper)
    sip.delete(w)
    assert sip.isdeleted(keeper)


def test_signals_reach_python_callables(window):
    seen = []
    window.keeper.saved.connect(lambda ok: seen.append(("saved", ok)))
    window.keeper.restored.connect(lambda ok: seen.append(("restored", ok)))
    window.keeper.userChanged.connect(lambda user: seen.append(("user", user)))
    window.keeper.addUser("carol")
    window.keeper.switchUser("carol")
    assert ("user", "carol") in seen
    assert ("saved", True) in seen and ("restored", True) in seen


def test_user_dialog_over_the_keeper(window):
    window.keeper.addUser("dave")
    window.keeper.switchUser("dave")
    dialog = tenax.UserDialog(window.keeper, window)
    assert dialog.parent() is window
    assert dialog.chosenUser() == "dave"
    assert dialog.findChild(QWidget, "userList") is not None


def test_reset_and_its_undo(window):
    field = window.findChild(QLineEdit, "field")
    field.setText("typed")
    assert window.keeper.save()
    assert window.keeper.reset(tenax.Keeper.ResetScope.Everything)
    assert field.text() == ""
    assert window.keeper.resetCopyFile().endswith(".before-reset")
    assert window.keeper.undoReset()
    assert field.text() == "typed"
