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
    program's environment (HOME and XDG_CONFIG_HOME set to it). With `board` None the
    configuration folder is left for the program to make, as on its very first start."""
    home = tempfile.mkdtemp(prefix=prefix)
    config = os.path.join(home, CONFIG_FOLDER)
    if board is not None:
        os.makedirs(config)
        with open(os.path.join(config, "config.json"), "w", encoding="utf-8") as f:
            json.dump(board, f, ensure_ascii=False)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    return home, config, env


def install_tools(home, env, scripts):
    """Writes each of `scripts` ({name: text}) as an executable into the folder `tools` of
    `home` and puts that folder first on the PATH of `env`, ahead of the system's tools."""
    tools = os.path.join(home, "tools")
    os.makedirs(tools)
    for name, text in scripts.items():
        path = os.path.join(tools, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, 0o755)
    env["PATH"] = tools + os.pathsep + env["PATH"]
