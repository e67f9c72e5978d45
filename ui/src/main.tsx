import "./index.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { installDragRegion } from "./shell-window";

installDragRegion();

// The screens mount here; until they exist the page stays empty.
createRoot(document.getElementById("root")!).render(<StrictMode>{null}</StrictMode>);
