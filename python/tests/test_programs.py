"""The guide's program and the example run as written, and keep their state."""
import os
import re
import signal
import subprocess
import sys

from conftest import child_env

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")

# Runs a program whose app.exec() returns as soon as the event loop starts, as a closed window
# would make it: the keeper saves at the application's quit.
QUIT_AT_ONCE = """
import sys
from PyQt6.QtCore import QTimer
from PyQt6.QtWidgets import QApplication
exec_ = QApplication.exec
QApplication.exec = staticmethod(lambda: (QTimer.singleShot(0, QApplication.quit), exec_())[1])
sys.argv = ["program"]
exec(compile(open(%r).read(), %r, "exec"))
"""


def test_guide_program_keeps_its_window(tmp_path):
    with open(os.path.join(ROOT, "docs", "guide.md"), encoding="utf-8") as f:
        guide = f.read()
    program = re.search(r"<!-- python: guide -->\n```python\n(.*?)```", guide, re.S).group(1)
    path = tmp_path / "guide.py"
    path.write_text(program)
    done = subprocess.run([sys.executable, "-c", QUIT_AT_ONCE % (str(path), str(path))],
                          env=child_env(tmp_path), capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "config" / "Example" / "notes" / "notes.ini").is_file()


def test_example_runs_and_saves_on_sigterm(tmp_path):
    example = os.path.join(ROOT, "examples", "notes-py", "notes.py")
    child = subprocess.Popen([sys.executable, example], env=child_env(tmp_path),
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    try:
        # It names its state file once its keeper is on: a signal from then on saves. Qt may
        # warn on stderr before.
        for line in child.stderr:
            if line.startswith("Notes keeps its state in "):
                break
        else:
            raise AssertionError(f"the example ended with {child.wait()} before its keeper")
        child.send_signal(signal.SIGTERM)
        _, err = child.communicate(timeout=300)
    finally:
        child.kill()
    assert child.returncode == 0, err
    assert os.path.isfile(line.split(" in ", 1)[1].strip())
