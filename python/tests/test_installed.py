"""The module as installed: under a clean prefix it imports and finds the library beside it."""
import os
import subprocess
import sys

import pytest

BUILD = os.environ.get("TENAX_BUILD_DIR")


@pytest.mark.skipif(not BUILD, reason="TENAX_BUILD_DIR names no build tree")
def test_imports_from_a_clean_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    for component in ("runtime", "python"):
        subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix), "--component",
                        component], check=True, capture_output=True)
    site = prefix / "lib" / "python3" / "dist-packages"
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(site)
    probe = ("import tenax; print(tenax.__file__); "
             "print(*[l.split()[-1] for l in open('/proc/self/maps') if 'libtenaxqt' in l][:1])")
    done = subprocess.run([sys.executable, "-c", probe], env=env, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    module, library = done.stdout.split()
    assert module.startswith(str(site))
    assert library.startswith(str(prefix))
    assert (site / "tenax.pyi").is_file()


def test_install_folder_is_on_debians_path():
    # Installed under /usr (the package), the module is where Debian's Python looks.
    assert "/usr/lib/python3/dist-packages" in sys.path
