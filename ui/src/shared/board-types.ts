// The board as the core's JSON form carries it (camelCase keys).

export interface Grid {
  rows: number;
  cols: number;
}

export type Action =
  | { type: "hotkey"; keys: string[] }
  | { type: "launchApp"; app: string }
  | { type: "open"; target: string }
  | { type: "typeText"; text: string };

export type ActionType = Action["type"];

export interface Button {
  id: string;
  row: number;
  col: number;
  label: string;
  icon: string;
  color: string;
  action?: Action | null;
}

export interface Page {
  id: string;
  name: string;
  buttons: Button[];
}

export interface RemoteSettings {
  enabled: boolean;
  code: string;
}

export interface Settings {
  toggleHotkey: string;
  alwaysOnTop: boolean;
  theme: string;
  remote: RemoteSettings;
}

export interface Config {
  version: number;
  grid: Grid;
  pages: Page[];
  settings: Settings;
}
