import "./index.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { RootView } from "./root-view";
import { installDragRegion } from "./shell/shell-window";

installDragRegion();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <RootView />
  </StrictMode>,
);
