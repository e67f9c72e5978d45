// Sent as soon as the page runs: the answer tells whether the setup step had returned.
window.firstAnswer = fetch("/__ipc/echo", { method: "POST", body: JSON.stringify({ first: true }) })
  .then((response) => response.json());
document.getElementById("root").textContent = "ready";
