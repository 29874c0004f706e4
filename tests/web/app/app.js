// F1 shows the help of the field that has the focus: the section whose
// context identifier the field names (data-help), in the help viewer of the
// helpc-viewer package.
import "./node_modules/helpc-viewer/help-viewer.mjs";

const help = document.getElementById("help");
document.addEventListener("keydown", (event) => {
  if (event.key !== "F1") return;
  event.preventDefault();
  const field = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.help : undefined;
  help.hidden = false;
  help.show(field === undefined ? "" : Number(field));
});
