"""SIGTERM and SIGINT sent to a running PyQt6 window save its state and end it."""
import signal
import subprocess
import sys

import pytest

from conftest import CHILD, child_env


@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGINT])
def test_signal_saves_and_quits(run, tmp_path, sig):
    text = f"kept at {sig.name}"
    child = subprocess.Popen([sys.executable, CHILD, "serve", str(run.directory), text],
                             env=child_env(tmp_path), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "ready\n", f"ended with {child.wait()} before ready"
        child.send_signal(sig)
        out, err = child.communicate(timeout=300)
    finally:
        child.kill()
    assert child.returncode == 0, err
    assert '"exitCode": 0' in out
    assert run("form-restore")["state"]["name"] == text
