// Sent as soon as the page runs: the answer tells whether the setup step had returned.
window.firstAnswer = fetch("/__ipc/echo", { method: "POST", body: JSON.stringify({ first: true }) })
  .then((response) => response.json());
document.getElementById("root").textContent = "ready";

// When the test program asks for it, the page's own alert and confirm run and their outcome is
// reported back.
window.firstAnswer.then(async (answer) => {
  if (answer.script_dialogs) {
    alert("お知らせ");
    const confirmed = confirm("続けますか");
    await fetch("/__ipc/report", { method: "POST", body: JSON.stringify({ confirmed }) });
  }
});
