"""The programs the tests run, one process each: python3 child.py <scenario> <directory> [args].

Each builds a small PyQt6 window kept by tenax.Keeper in <directory> and prints one line of JSON
(what it set, or what it found) before it exits; "serve" prints "ready" and waits in the event
loop for a signal.
"""
import json
import sys

from PyQt6.QtCore import QTimer
from PyQt6.QtGui import QStandardItem, QStandardItemModel, QTextCursor
from PyQt6.QtWidgets import (QApplication, QCheckBox, QDialog, QLineEdit, QSplitter, QTextEdit,
                             QTreeView, QVBoxLayout, QWidget)

import tenax


def report(**values):
    print(json.dumps(values), flush=True)


class Form(QWidget):
    """A line edit, a check box, a splitter, a tree over a model and a rich text."""

    def __init__(self):
        super().__init__()
        self.setObjectName("form")
        self.resize(640, 480)
        self.name = QLineEdit(objectName="name")
        self.agree = QCheckBox("Agree", objectName="agree")
        self.splitter = QSplitter(objectName="splitter")
        self.notes = QTextEdit(objectName="notes")
        self.tree = QTreeView(objectName="tree")
        self.model = QStandardItemModel(self)
        for top in ("fruit", "vegetables"):
            parent = QStandardItem(top)
            for leaf in ("one", "two", "three"):
                parent.appendRow(QStandardItem(f"{top}-{leaf}"))
            self.model.appendRow(parent)
        self.tree.setModel(self.model)
        self.splitter.addWidget(self.tree)
        self.splitter.addWidget(self.notes)
        layout = QVBoxLayout(self)
        for w in (self.name, self.agree, self.splitter):
            layout.addWidget(w)

    def state(self):
        current = self.tree.currentIndex()
        first = QTextCursor(self.notes.document())
        first.movePosition(QTextCursor.MoveOperation.NextCharacter)
        return {
            "name": self.name.text(),
            "agree": self.agree.isChecked(),
            "sizes": self.splitter.sizes(),
            "current": current.data() if current.isValid() else None,
            "expanded": [self.model.item(r).text() for r in range(self.model.rowCount())
                         if self.tree.isExpanded(self.model.index(r, 0))],
            "notes": self.notes.toPlainText(),
            "bold": first.charFormat().fontWeight() >= 700,
        }


def options(directory):
    o = tenax.KeeperOptions()
    o.directory = directory
    return o


def form_save(app, directory, name, *_):
    w = Form()
    keeper = tenax.Keeper(w, "form", options(directory))
    results = []
    keeper.saved.connect(results.append)
    w.show()
    w.name.setText(name)
    w.agree.setChecked(True)
    w.splitter.setSizes([200, 400])
    fruit = w.model.index(0, 0)
    w.tree.expand(fruit)
    w.tree.setCurrentIndex(w.model.index(1, 0, fruit))
    w.notes.setHtml("<b>Bold</b> and plain")
    state = w.state()
    w.close()
    report(state=state, saved=results)


def form_restore(app, directory, *_):
    w = Form()
    tenax.Keeper(w, "form", options(directory))
    w.show()
    report(state=w.state())


def dialog(app, directory, action, *_):
    d = QDialog()
    d.setObjectName("dialog")
    field = QLineEdit(d, objectName="field")
    tenax.Keeper(d, "dialog", options(directory))
    found = field.text()
    if action != "show":
        d.show()
        field.setText(action)
        d.accept() if action == "accepted" else d.reject()
    report(found=found)


def users(app, directory, *_):
    """Two users each keep their own text; switching from Python brings each back."""
    w = Form()
    keeper = tenax.Keeper(w, "form", options(directory))
    changes = []
    keeper.userChanged.connect(changes.append)
    found = {}
    if not keeper.users():
        keeper.addUser("alice")
        keeper.addUser("bob")
        for user in ("alice", "bob"):
            keeper.switchUser(user)
            w.name.setText(f"text of {user}")
        keeper.save()
    else:
        found[keeper.currentUser()] = w.name.text()
        for user in ("alice", "bob"):
            keeper.switchUser(user)
            found[user] = w.name.text()
    report(users=keeper.users(), current=keeper.currentUser(), found=found, changes=changes,
           stateFile=keeper.stateFile())


def serve(app, directory, name, *_):
    """Waits in the event loop, as an application does, until a signal ends it."""
    w = Form()
    tenax.Keeper(w, "form", options(directory))
    w.name.setText(name)
    w.show()
    QTimer.singleShot(0, lambda: print("ready", flush=True))
    code = app.exec()
    report(exitCode=code)


if __name__ == "__main__":
    scenario, directory, *args = sys.argv[1:]
    app = QApplication(sys.argv[:1])
    app.setApplicationName("tenax-python-tests")
    globals()[scenario.replace("-", "_")](app, directory, *args)
