#!/usr/bin/python3
"""Notes: a small PyQt6 application whose whole state Tenax keeps across runs, per user.

Run it as python3 notes.py; its state goes to $XDG_CONFIG_HOME/Tenax Examples/notes-py/.
"""
import os
import sys

from PyQt6 import uic
from PyQt6.QtGui import QStandardItem, QStandardItemModel
from PyQt6.QtWidgets import (QApplication, QCheckBox, QDialog, QDialogButtonBox, QFormLayout,
                             QMainWindow, QSpinBox)

import tenax


class Preferences(QDialog):
    def __init__(self, parent):
        super().__init__(parent, objectName="preferences", windowTitle="Preferences")
        layout = QFormLayout(self)
        layout.addRow("Font size", QSpinBox(self, objectName="fontSize", minimum=6, value=11))
        layout.addRow(QCheckBox("Wrap long lines", self, objectName="wrap"))
        buttons = QDialogButtonBox(QDialogButtonBox.StandardButton.Ok
                                   | QDialogButtonBox.StandardButton.Cancel, self)
        buttons.accepted.connect(self.accept)
        buttons.rejected.connect(self.reject)
        layout.addRow(buttons)
        # Its values when accepted, its size however it closes; restored each time it is shown.
        tenax.Keeper(self, "preferences")


class NotesWindow(QMainWindow):
    def __init__(self):
        super().__init__()
        uic.loadUi(os.path.join(os.path.dirname(os.path.abspath(__file__)), "notes.ui"), self)
        model = QStandardItemModel(self)
        for book, pages in {"Work": ["Plans", "Minutes"], "Home": ["Recipes", "Garden"]}.items():
            item = QStandardItem(book)
            item.appendRows([QStandardItem(p) for p in pages])
            model.appendRow(item)
        self.outline.setModel(model)
        self.preferences = Preferences(self)
        self.actionPreferences.triggered.connect(self.preferences.open)
        self.actionQuit.triggered.connect(self.close)


def main():
    app = QApplication(sys.argv)
    app.setOrganizationName("Tenax Examples")
    app.setApplicationName("notes-py")
    w = NotesWindow()
    # Restores now, before the window is shown; saves on close, quit, SIGTERM and Ctrl+C.
    keeper = tenax.Keeper(w)
    w.actionSwitchUser.triggered.connect(lambda: keeper.selectUser(w))
    print(f"Notes keeps its state in {keeper.stateFile()}", file=sys.stderr, flush=True)
    w.show()
    return app.exec()


if __name__ == "__main__":
    sys.exit(main())
