"""The program under test started through WebDriver, for tests that drive its window."""

import x11
from webdriver import Session

TITLE = "Vantorelle"


def start_program(binary, env, ready):
    """A session on `binary` and the id of its window, once the page's expression `ready` is
    true. Only a window of the new program counts: one on its way out may still be shown."""
    session = Session(binary, env=env)
    try:
        window = x11.wait_for_window(TITLE, pid=session.program_pid)
        session.wait_for(ready)
    except BaseException:
        session.close()
        raise
    return session, window
