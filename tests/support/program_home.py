"""A fresh HOME for the program under test, with its board as config.json."""

import json
import os
import tempfile

CONFIG_FOLDER = os.path.join(".config", "app.vantorelle.desktop")


def one_page_board(code, version=1, page_name="ホーム"):
    """A board of one empty page with remote operation on and the pairing code `code`."""
    return {
        "version": version,
        "grid": {"rows": 1, "cols": 1},
        "pages": [{"id": "p1", "name": page_name, "buttons": []}],
        "settings": {"toggleHotkey": "", "alwaysOnTop": True, "theme": "light",
                     "remote": {"enabled": True, "code": code}},
    }


def make_home(board, prefix="vantorelle-"):
    """A new HOME holding `board`; answers the home, the configuration folder and the
    program's environment (HOME and XDG_CONFIG_HOME set to it)."""
    home = tempfile.mkdtemp(prefix=prefix)
    config = os.path.join(home, CONFIG_FOLDER)
    os.makedirs(config)
    with open(os.path.join(config, "config.json"), "w", encoding="utf-8") as f:
        json.dump(board, f, ensure_ascii=False)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    return home, config, env
