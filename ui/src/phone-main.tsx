// The phone build's entry, in place of main.tsx.

import "./phone.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { PhoneRootView } from "./phone-root-view";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <PhoneRootView />
  </StrictMode>,
);
