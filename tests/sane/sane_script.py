"""What the python3-sane test scripts share: the module, imported only once the
configuration it reads at init is in place, and the record of failed checks."""
import shutil
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def import_sane(work):
    """python3-sane's module; without it the script ends skipped (77), its
    folder WORK removed."""
    try:
        import _sane
    except ImportError:
        shutil.rmtree(work, ignore_errors=True)
        print("SKIPPED: python3-sane is not installed (scripts/install-deps installs it)")
        sys.exit(77)
    return _sane
