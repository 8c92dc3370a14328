import json
import os
import subprocess
import sys

import pytest

CHILD = os.path.join(os.path.dirname(__file__), "child.py")


def child_env(tmp_path):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=str(tmp_path / "config"))
    return env


@pytest.fixture
def run(tmp_path):
    """Runs child.py's scenario in a new Python process; returns the JSON line it printed."""
    directory = tmp_path / "state"
    directory.mkdir()

    def run(scenario, *args):
        done = subprocess.run([sys.executable, CHILD, scenario, str(directory), *args],
                              env=child_env(tmp_path), capture_output=True, text=True, timeout=300)
        assert done.returncode == 0, f"{scenario} ended with {done.returncode}:\n{done.stderr}"
        return json.loads(done.stdout.strip().splitlines()[-1])

    run.directory = directory
    return run


@pytest.fixture(scope="session")
def app():
    """The application of the tests that run in pytest's own process."""
    from PyQt6.QtWidgets import QApplication
    return QApplication.instance() or QApplication([sys.argv[0]])
