;;; helpc-mode.el --- Major mode for the help sources of helpc  -*- lexical-binding: t -*-

;; Author: The helpc developers <helpc@example.org>
;; Version: 1.0
;; Keywords: languages, help
;; Package-Requires: ((emacs "27.1"))

;;; Commentary:

;; helpc compiles help sources into help files.  A help source is text of
;; single-byte characters whose lines end in CR LF: directives (\area n,
;; \section name, \end), comments (\*), and body lines with colour
;; attributes \(fg,bg), code lists \{65*3,97-99} and links \<text> or
;; \[text], whose target may follow \= in them.
;;
;; `helpc-mode' colours them as the TextMate grammar of helpc does
;; (editors/textmate), moves by sections (C-c C-n, C-c C-p, C-M-a, C-M-e,
;; outline and imenu) and comments (M-;), and holds the buffer as CR LF in
;; `helpc-coding-system': a file read with LF alone, or a new one, is
;; written with CR LF.  A .txt file is taken for a help source by what it
;; holds, as Vim's detection does: one of its first 20 lines after the
;; comment and blank lines that head it is an \area or \section directive.
;;
;; The language server helpc-lsp is registered for eglot and for lsp-mode;
;; start it with M-x eglot, or for every help source with
;;   (add-hook 'helpc-mode-hook #'eglot-ensure)
;; M-x compile runs `helpc-lsp check' on the file, and its lines lead to
;; the line and column of each fault.

;;; Code:

(defvar compilation-first-column)

(defgroup helpc nil
  "Help sources of the help compiler helpc."
  :group 'languages
  :prefix "helpc-")

(defcustom helpc-lsp-program "helpc-lsp"
  "The language server of helpc, as a command name or a file name."
  :type 'string)

(defcustom helpc-coding-system 'cp437
  "The code page of help sources: the coding system they are read in.
Its end-of-line conversion is always CR LF.  helpc-lsp is told the
same code page (cp437, or latin1 for `iso-latin-1')."
  :type '(choice (const :tag "DOS code page 437" cp437)
                 (const :tag "Latin-1" iso-latin-1)))

;;;; Recognising a help source

(defconst helpc--directive-regexp "^ *\\\\\\(?:area +[0-9]\\|section +[^ \t\n]\\)"
  "A line that starts a help source's \\area or \\section directive.")

(defun helpc-source-p ()
  "Non-nil when the current buffer, visiting a .txt file, holds a help source.
One of its first 20 lines after the comment and blank lines at its head
is an \\area or \\section directive as helpc reads one."
  (and buffer-file-name
       (string-match-p "\\.txt\\'" buffer-file-name)
       (save-excursion
         (save-restriction
           (widen)
           (goto-char (point-min))
           (while (and (not (eobp)) (looking-at "^ *\\(?:\\\\\\*.*\\)?\r?$"))
             (forward-line 1))
           (let ((case-fold-search nil)
                 (limit (save-excursion (forward-line 20) (point))))
             (re-search-forward helpc--directive-regexp limit t))))))

(defun helpc-mode-before-save ()
  "Make a .txt buffer that has become a help source a `helpc-mode' buffer.
For `before-save-hook': a help source written from scratch is then
written with CR LF from its first save."
  (when (and (memq major-mode '(text-mode fundamental-mode))
             (helpc-source-p))
    (helpc-mode)))

;;;; Line ends and code page

(defun helpc--coding ()
  (coding-system-change-eol-conversion helpc-coding-system 'dos))

(defun helpc--use-coding ()
  "Hold the buffer as CR LF in `helpc-coding-system'.
A file read in another code page is read again when it holds bytes
beyond ASCII, so that each byte is the character helpc-lsp takes it for."
  (let* ((coding (helpc--coding))
         (current buffer-file-coding-system)
         (other-page (not (eq (coding-system-base current)
                              (coding-system-base helpc-coding-system)))))
    (cond
     ((and other-page buffer-file-name (not (buffer-modified-p))
           (file-regular-p buffer-file-name)
           (save-excursion (goto-char (point-min))
                           (re-search-forward "[^\0-\177]" nil t)))
      (let ((inhibit-read-only t)
            (buffer-undo-list t)
            (coding-system-for-read coding))
        (insert-file-contents buffer-file-name nil nil nil t))
      ;; A file that was not read as CR LF throughout is written with CR
      ;; LF from its next save.
      (setq buffer-file-coding-system coding)
      (set-buffer-modified-p (not (eq (coding-system-eol-type current) 1))))
     ((not (eq current coding))
      ;; Lines that end in LF alone in an existing file are a change; a new
      ;; file or one that was CR LF is as it was.
      (set-buffer-file-coding-system
       coding nil
       (or (eq (coding-system-eol-type current) 1)
           (not buffer-file-name)
           (not (file-exists-p buffer-file-name))
           (= (buffer-size) 0)))))))

;;;; Colours, as the rules of the TextMate grammar give them

(defface helpc-directive-face '((t :inherit font-lock-keyword-face))
  "Directive words: \\area, \\section, \\end (keyword.control.directive).")
(defface helpc-area-number-face '((t :inherit font-lock-constant-face))
  "The number of an \\area (constant.numeric.area).")
(defface helpc-section-name-face '((t :inherit font-lock-function-name-face))
  "The name in a \\section heading (entity.name.section).")
(defface helpc-unknown-directive-face '((t :inherit font-lock-warning-face))
  "A directive word that helpc ignores (invalid.illegal.directive).")
(defface helpc-identifier-face '((t :inherit font-lock-constant-face))
  "A section identifier \\='n' (constant.other.identifier).")
(defface helpc-attribute-face '((t :inherit font-lock-preprocessor-face))
  "A colour attribute \\(fg,bg) (constant.other.attribute).")
(defface helpc-code-list-face '((t :inherit font-lock-builtin-face))
  "A code list \\{65*3} (constant.character.code-list).")
(defface helpc-escape-face '((t :inherit font-lock-regexp-grouping-backslash))
  "An escaped character \\< \\> \\[ \\] \\\\ (constant.character.escape).")
(defface helpc-link-face '((t :inherit link))
  "The text of a link (markup.underline.link).")
(defface helpc-link-delimiter-face '((t :inherit font-lock-keyword-face))
  "The brackets of a link (punctuation.definition.link).")
(defface helpc-link-target-face '((t :inherit font-lock-string-face))
  "A link's target after \\= (string.other.link-target).")

(defconst helpc--attribute-regexp "\\\\([0-9]*\\(?:,[0-9]*\\)?)")
(defconst helpc--code-list-regexp "\\\\{[0-9*,-]*}")
(defconst helpc--escape-regexp "\\\\[]\\\\<>[]")

(defun helpc--match-link (limit)
  "Find the next link before LIMIT, as the grammar's link rules read one.
Sets the match data: 0 the link, 1 its opening bracket, 2 its target
after \\= (if any), 3 its closing bracket (if any on its line)."
  (let ((case-fold-search nil) found)
    (while (and (not found) (re-search-forward "\\\\[<[]" limit t))
      (let* ((start (match-beginning 0))
             (close (if (eq (char-before) ?<) ?> ?\]))
             (eol (line-end-position))
             target-start target-end close-start)
        ;; An opening bracket in a comment or a heading's name is no link.
        (unless (save-excursion (goto-char start)
                                (beginning-of-line)
                                (looking-at "^ *\\\\\\(?:\\*\\|section\\)"))
          (while (and (< (point) eol) (not close-start))
            (cond
             ((looking-at helpc--escape-regexp) (goto-char (match-end 0)))
             ((looking-at helpc--attribute-regexp) (goto-char (match-end 0)))
             ((looking-at helpc--code-list-regexp) (goto-char (match-end 0)))
             ((looking-at "\\\\=\\(?:\\\\.\\|[^]\\\\>\n]\\)*")
              (setq target-start (point) target-end (match-end 0))
              (goto-char (match-end 0)))
             ((eq (char-after) close) (setq close-start (point)) (forward-char 1))
             (t (forward-char 1))))
          (set-match-data (list start (point) start (+ start 2)
                                (or target-start (point)) (or target-end (point))
                                (or close-start (point)) (if close-start (1+ close-start) (point))))
          (setq found t))))
    found))

(defconst helpc-font-lock-keywords
  `(("^\\( *\\\\area\\) *\\([0-9]+\\)?"
     (1 'helpc-directive-face) (2 'helpc-area-number-face nil t))
    ("^\\( *\\\\section\\) *\\(.*\\)$"
     (1 'helpc-directive-face) (2 'helpc-section-name-face)
     ("\\\\'[0-9]*'?" (goto-char (match-beginning 2)) nil (0 'helpc-identifier-face t))
     (,helpc--escape-regexp (goto-char (match-beginning 2)) nil (0 'helpc-escape-face t)))
    ("^ *\\\\end" (0 'helpc-directive-face))
    ("^ *\\\\[A-Za-z]+" (0 'helpc-unknown-directive-face))
    (,helpc--attribute-regexp (0 'helpc-attribute-face prepend))
    (,helpc--code-list-regexp (0 'helpc-code-list-face prepend))
    (helpc--match-link
     (0 'helpc-link-face append)
     (1 'helpc-link-delimiter-face prepend)
     (2 'helpc-link-target-face prepend)
     (3 'helpc-link-delimiter-face prepend)))
  "Font lock of help sources: the rules of editors/textmate's grammar.")

;;;; Comments

(defconst helpc--syntax-propertize
  (syntax-propertize-rules
   ;; Only a \* at the start of a line (after blanks) starts a comment.
   ("^ *\\(\\\\\\)\\*" (1 "<")))
  "Marks the backslash of each comment's \\* as the comment's start.")

(defvar helpc-mode-syntax-table
  (let ((table (make-syntax-table text-mode-syntax-table)))
    (modify-syntax-entry ?\\ "." table)
    (modify-syntax-entry ?\n ">" table)
    (modify-syntax-entry ?\" "." table)
    table)
  "Syntax table of `helpc-mode': a newline ends a comment.")

;;;; Sections

(defconst helpc--heading-regexp "^ *\\\\section"
  "The start of a heading line.")

(defun helpc-next-section (&optional count)
  "Move to the start of the COUNTth next \\section heading."
  (interactive "p")
  (let ((case-fold-search nil) (count (or count 1)))
    (if (< count 0)
        (helpc-previous-section (- count))
      (dotimes (_ count)
        (let ((here (point)))
          (end-of-line)
          (if (re-search-forward helpc--heading-regexp nil t)
              (beginning-of-line)
            (goto-char here)
            (user-error "No further section")))))))

(defun helpc-previous-section (&optional count)
  "Move to the start of the COUNTth \\section heading before point."
  (interactive "p")
  (let ((case-fold-search nil) (count (or count 1)))
    (if (< count 0)
        (helpc-next-section (- count))
      (dotimes (_ count)
        (beginning-of-line)
        (unless (re-search-backward helpc--heading-regexp nil t)
          (user-error "No section before this one"))))))

(defun helpc--beginning-of-section (&optional count)
  "For `beginning-of-defun-function': the COUNTth heading before point."
  (let ((case-fold-search nil))
    (re-search-backward helpc--heading-regexp nil 'move (or count 1))))

(defun helpc--end-of-section ()
  "For `end-of-defun-function': the end of the section at point."
  (let ((case-fold-search nil))
    (end-of-line)
    (if (re-search-forward helpc--heading-regexp nil t)
        (beginning-of-line)
      (goto-char (point-max)))))

;;;; The mode

(defvar helpc-mode-map
  (let ((map (make-sparse-keymap)))
    (define-key map (kbd "C-c C-n") #'helpc-next-section)
    (define-key map (kbd "C-c C-p") #'helpc-previous-section)
    (define-key map (kbd "C-c C-c") #'compile)
    map)
  "Keys of `helpc-mode'.")

;;;###autoload
(define-derived-mode helpc-mode text-mode "Helpc"
  "Major mode for the help sources of helpc.
\\{helpc-mode-map}"
  :syntax-table helpc-mode-syntax-table
  (setq-local font-lock-defaults '(helpc-font-lock-keywords))
  (setq-local syntax-propertize-function helpc--syntax-propertize)
  (setq-local comment-start "\\* ")
  (setq-local comment-end "")
  (setq-local comment-start-skip "^ *\\\\\\*+ *")
  (setq-local comment-use-syntax t)
  (setq-local outline-regexp " *\\\\section")
  (setq-local imenu-generic-expression '((nil "^ *\\\\section *\\(.*\\)$" 1)))
  (setq-local beginning-of-defun-function #'helpc--beginning-of-section)
  (setq-local end-of-defun-function #'helpc--end-of-section)
  ;; Lines of help sources are as long as they are written: no filling.
  (auto-fill-mode -1)
  (when buffer-file-name
    (setq-local compile-command
                (concat helpc-lsp-program " check "
                        (shell-quote-argument (file-name-nondirectory buffer-file-name)))))
  (helpc--use-coding))

;;;; M-x compile with helpc-lsp check

(defun helpc--compilation-move-to-column (move col screen)
  "Go to column COL of `helpc-lsp check' in a help source, else call MOVE.
Its COL is the 1-based byte of the line in UTF-8, as Vim counts columns:
in a help source the characters before it are walked to that byte (a
tab is one byte, a CP437 box character three).  SCREEN is passed on."
  (if (not (derived-mode-p 'helpc-mode))
      (funcall move col screen)
    (let ((bytes (- col compilation-first-column))
          (end (line-end-position)))
      (while (and (> bytes 0) (< (point) end))
        (setq bytes (- bytes (length (encode-coding-char (char-after) 'utf-8))))
        (forward-char 1)))))

(advice-add 'compilation-move-to-column :around #'helpc--compilation-move-to-column)

;;;; The language server

(defun helpc--code-page-name ()
  (if (eq (coding-system-base helpc-coding-system) 'iso-latin-1) "latin1" "cp437"))

(defun helpc--initialization-options ()
  "What helpc-lsp is told: the code page, and that every help source is
written with CR LF, whatever line ends its buffer holds."
  (list :codePage (helpc--code-page-name) :lineEnds "crlf"))

(defun helpc-eglot-contact (&optional _interactive)
  "How eglot starts helpc-lsp (`helpc--initialization-options')."
  (list helpc-lsp-program :initializationOptions (helpc--initialization-options)))

(with-eval-after-load 'eglot
  (defvar eglot-server-programs)
  (add-to-list 'eglot-server-programs (cons 'helpc-mode #'helpc-eglot-contact)))

(with-eval-after-load 'lsp-mode
  (declare-function lsp-register-client "lsp-mode")
  (declare-function make-lsp-client "lsp-mode")
  (declare-function lsp-stdio-connection "lsp-mode")
  (declare-function lsp-activate-on "lsp-mode")
  (defvar lsp-language-id-configuration)
  (add-to-list 'lsp-language-id-configuration '(helpc-mode . "helpc"))
  (lsp-register-client
   (make-lsp-client :new-connection (lsp-stdio-connection (lambda () (list helpc-lsp-program)))
                    :activation-fn (lsp-activate-on "helpc")
                    :initialization-options #'helpc--initialization-options
                    :server-id 'helpc-lsp)))

(provide 'helpc-mode)

;;; helpc-mode.el ends here
