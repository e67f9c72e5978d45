"""A fresh HOME for the program under test, with its board as config.json."""

import json
import os
import tempfile

CONFIG_FOLDER = os.path.join(".config", "app.vantorelle.desktop")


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
