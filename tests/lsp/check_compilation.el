;;; check_compilation.el --- helpc-lsp check as Emacs's compilation mode reads it
;; Runs `helpc-lsp check' (HELPC_LSP) on HELPC_SOURCE, parses its output in
;; compilation mode with Emacs's own rules, and prints each message as
;; LINE:COLUMN:TYPE (2 error, 1 warning, 0 note), one line.
(require 'compile)
(let ((file (getenv "HELPC_SOURCE"))
      (places nil))
  (with-temp-buffer
    (setq default-directory (file-name-directory file))
    (call-process (getenv "HELPC_LSP") nil t nil "check" file)
    (compilation-mode)
    (compilation--ensure-parse (point-max))
    (goto-char (point-min))
    (while (not (eobp))
      (let ((msg (get-text-property (point) 'compilation-message)))
        (when msg
          (let ((loc (compilation--message->loc msg)))
            (push (format "%d:%d:%d" (compilation--loc->line loc) (compilation--loc->col loc)
                          (compilation--message->type msg))
                  places))))
      (forward-line 1)))
  (princ (format "%s\n" (mapconcat #'identity (nreverse places) " "))))
