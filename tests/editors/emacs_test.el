;;; emacs_test.el --- helpc-mode and helpc-lsp in Emacs with Debian's eglot  -*- lexical-binding: t -*-

;; Run by emacs_test.sh in `emacs --batch', with Emacs's defaults and no
;; configuration of its own but the startup file of helpc (50helpc.el):
;; the fixture (CR LF, with CP437 bytes) opened as a user opens it: the
;; mode and its coding, the colours of the TextMate grammar's rules,
;; comments and section motion, M-x compile with helpc-lsp check; then
;; eglot with helpc-lsp: diagnostics on their columns, definition,
;; completion and a quick fix applied and saved; the same source with LF
;; lines, and a new file written as a help source; lsp-mode, where it is
;; installed, with the same server.  Prints one line per
;; check; exits with status 1 when one fails.

(require 'cl-lib)
(require 'eglot)

(defvar helpc-test-failures 0)
(defvar helpc-test-work (getenv "HELPC_WORK"))
(defvar helpc-test-fixture (expand-file-name "source.txt" helpc-test-work))

(defun helpc-test-check (ok what &optional detail)
  (princ (format "%s: %s%s\n" (if ok "ok" "FAIL") what
                 (if ok "" (format "  (%S)" detail))))
  (unless ok (setq helpc-test-failures (1+ helpc-test-failures))))

(defun helpc-test-wait (predicate &optional seconds)
  "Wait up to SECONDS (10) for PREDICATE, letting processes and timers run."
  (let ((end (+ (float-time) (or seconds 10))))
    (while (and (not (funcall predicate)) (< (float-time) end))
      (accept-process-output nil 0.05))
    (funcall predicate)))

(defun helpc-test-goto (line column)
  "Go to LINE (1-based) and COLUMN (0-based, in characters)."
  (goto-char (point-min))
  (forward-line (1- line))
  (forward-char column))

(defun helpc-test-where (&optional pos)
  (save-excursion
    (when pos (goto-char pos))
    (format "%d:%d" (line-number-at-pos) (- (point) (line-beginning-position)))))

(defun helpc-test-file-bytes (file)
  (with-temp-buffer
    (set-buffer-multibyte nil)
    (insert-file-contents-literally file)
    (buffer-string)))

(defun helpc-test-face (line column)
  "The first face at LINE and COLUMN (1-based, as the Neovim test gives them)."
  (save-excursion
    (helpc-test-goto line (1- column))
    (let ((face (get-text-property (point) 'face)))
      (if (consp face) (car face) face))))

(defun helpc-test-diagnostics ()
  "The flymake diagnostics of the buffer as LINE:COL-LINE:COL TYPE MESSAGE."
  (sort (mapcar (lambda (d)
                  (format "%s-%s %s %s" (helpc-test-where (flymake-diagnostic-beg d))
                          (helpc-test-where (flymake-diagnostic-end d))
                          (flymake-diagnostic-type d) (flymake-diagnostic-text d)))
                (flymake-diagnostics))
        (lambda (a b) (< (string-to-number a) (string-to-number b)))))

(defun helpc-test-await-diagnostics (count)
  (helpc-test-wait (lambda ()
                     (or (>= (length (flymake-diagnostics)) count)
                         (progn (flymake-start) nil)))))

(defun helpc-test-start-eglot ()
  (let ((eglot-sync-connect t))
    (apply #'eglot (eglot--guess-contact)))
  (helpc-test-wait (lambda () (eglot-current-server))))

(defconst helpc-test-expected-diagnostics
  '(("7:4-7:9 eglot-error " "Foreground palette number > 15")
    ("9:0-9:8 eglot-warning " "\\Section is no directive")
    ("11:28-11:38 eglot-error " "'NOWHERE' undefined"))
  "Each diagnostic's place and type, and a part of its message.")

(defun helpc-test-diagnostics-match (got)
  "Whether GOT holds the expected diagnostics."
  (and (= (length got) (length helpc-test-expected-diagnostics))
       (cl-every (lambda (expected line)
                   (and (string-prefix-p (car expected) line)
                        (string-search (cadr expected) line)))
                 helpc-test-expected-diagnostics got)))

(defun helpc-test-warned-on-line-9 ()
  (cl-some (lambda (d) (string-match-p "\\`9:.* eglot-warning " d)) (helpc-test-diagnostics)))

(defmacro helpc-test-step (what &rest body)
  "Run BODY; an error in it fails the check WHAT, and the test goes on."
  (declare (indent 1))
  `(condition-case err (progn ,@body)
     (error (helpc-test-check nil ,what err))))

(defun helpc-test-cr-lf-file ()
  (find-file helpc-test-fixture)
  (helpc-test-check (eq major-mode 'helpc-mode) "the fixture opens in helpc-mode" major-mode)
  (helpc-test-check (eq buffer-file-coding-system 'cp437-dos) "it is held as CP437 with CR LF"
                    buffer-file-coding-system)
  (helpc-test-check (not (buffer-modified-p)) "and is not changed by that")
  (helpc-test-goto 7 1)
  (helpc-test-check (eq (char-after) ?\u2591) "its byte B0 is the CP437 character" (char-after))

  ;; The colours: the scopes of the TextMate grammar at the places where the
  ;; Neovim test looks at Vim's syntax groups.
  (font-lock-ensure)
  (dolist (c '((1 5 font-lock-comment-face)
               (2 2 helpc-directive-face) (2 7 helpc-area-number-face)
               (3 10 helpc-section-name-face) (3 19 helpc-identifier-face)
               (4 6 helpc-link-delimiter-face) (4 10 helpc-link-face) (4 35 helpc-link-target-face)
               (5 2 helpc-attribute-face) (5 21 helpc-code-list-face)
               (9 2 helpc-unknown-directive-face)))
    (let ((got (helpc-test-face (nth 0 c) (nth 1 c))))
      (helpc-test-check (eq got (nth 2 c)) (format "the face at %d:%d is %s" (nth 0 c) (nth 1 c) (nth 2 c)) got)))

  ;; Comments: M-; on a body line, and the comment read as one.
  (helpc-test-goto 5 0)
  (comment-region (line-beginning-position) (line-end-position))
  (helpc-test-check (looking-at-p "\\\\\\* \\\\(14,1)Title") "comment-region makes a \\* line"
                    (buffer-substring (point) (line-end-position)))
  (font-lock-ensure)
  (helpc-test-check (eq (helpc-test-face 5 12) 'font-lock-comment-face) "which is coloured as a comment"
                    (helpc-test-face 5 12))
  (uncomment-region (line-beginning-position) (line-end-position))
  (helpc-test-check (looking-at-p "\\\\(14,1)Title") "uncomment-region takes it back"
                    (buffer-substring (point) (line-end-position)))
  (helpc-test-goto 1 0)
  (forward-comment 1)
  (helpc-test-check (equal (helpc-test-where) "2:0") "forward-comment goes over the comment" (helpc-test-where))
  (helpc-test-goto 4 0)
  (helpc-test-check (not (forward-comment 1)) "a body line is no comment")
  (set-buffer-modified-p nil)

  ;; Sections.
  (goto-char (point-min))
  (helpc-next-section)
  (helpc-test-check (equal (helpc-test-where) "3:0") "C-c C-n goes to the first heading" (helpc-test-where))
  (helpc-next-section 2)
  (helpc-test-check (equal (helpc-test-where) "10:0") "and on, over \\Section, which is none" (helpc-test-where))
  (helpc-previous-section)
  (helpc-test-check (equal (helpc-test-where) "6:0") "C-c C-p goes back" (helpc-test-where))
  (helpc-test-goto 7 4)
  (beginning-of-defun)
  (helpc-test-check (equal (helpc-test-where) "6:0") "C-M-a goes to the section's heading" (helpc-test-where))
  (end-of-defun)
  (helpc-test-check (equal (helpc-test-where) "10:0") "C-M-e to the end of the section" (helpc-test-where))

  ;; M-x compile: helpc-lsp check, and the first error leads to its place.
  (helpc-test-check (string-prefix-p "helpc-lsp check " compile-command) "compile-command is helpc-lsp check"
                    compile-command)
  (compile compile-command)
  (helpc-test-wait (lambda () (not (get-buffer-process "*compilation*"))) 20)
  (let ((source (current-buffer)))
    (first-error)
    (helpc-test-check (and (eq (current-buffer) source) (equal (helpc-test-where) "7:4"))
                      "the first error of M-x compile leads to 7:4, the attribute after the CP437 bytes"
                      (list (current-buffer) (helpc-test-where)))
    (next-error)
    (helpc-test-check (equal (helpc-test-where) "9:0") "the next to the misspelt directive" (helpc-test-where))
    (set-buffer source))

  ;; eglot, with the contact that helpc-mode registers.
  (helpc-test-check (equal (car (eglot--guess-contact)) '(helpc-mode)) "eglot knows the mode" (eglot--guess-contact))
  (helpc-test-check (equal (nth 3 (eglot--guess-contact)) '("helpc-lsp" :initializationOptions (:codePage "cp437" :lineEnds "crlf")))
                    "and starts helpc-lsp for it, told the code page" (eglot--guess-contact))
  (helpc-test-start-eglot)
  (helpc-test-check (eglot-current-server) "eglot starts helpc-lsp")
  (helpc-test-await-diagnostics 3)
  (let ((got (helpc-test-diagnostics)))
    (helpc-test-check (helpc-test-diagnostics-match got) "the three diagnostics, on their columns" got))

  ;; Definition: on the link in line 4, to the heading in line 6.
  (helpc-test-step "definition goes to the heading"
                   (helpc-test-goto 4 10)
                   (xref-find-definitions (xref-backend-identifier-at-point (xref-find-backend)))
                   (helpc-test-check (equal (helpc-test-where) "6:0") "definition goes to the heading" (helpc-test-where)))

  ;; Completion right after \< in line 4.
  (helpc-test-step "completion offers the section names"
                   (helpc-test-goto 4 7)
                   (let* ((capf (eglot-completion-at-point))
                          (labels (and capf (sort (all-completions "" (nth 2 capf)) #'string<))))
                     (helpc-test-check (equal labels '("Contents" "Getting started" "Keyboard"))
                                       "completion offers the section names" labels)))

  ;; The quick fix for \Section in line 9, chosen as M-x eglot-code-actions
  ;; chooses a single quick fix, and saved.
  (helpc-test-step "the quick fix"
                   (helpc-test-goto 9 2)
                   (let* ((actions (eglot-code-actions (point) (point) "quickfix"))
                          (fix (cl-find-if (lambda (a) (plist-get a :isPreferred)) actions)))
                     (helpc-test-check fix "the misspelt directive is offered a quick fix" actions)
                     (when fix
                       (helpc-test-check (equal (plist-get fix :title) "Write \\section for \\Section") "its title"
                                         (plist-get fix :title))
                       (eglot--read-execute-code-action (list fix) (eglot-current-server) "quickfix")
                       (helpc-test-goto 9 0)
                       (helpc-test-check (looking-at-p "\\\\section Typo$") "the fix mends the line"
                                         (buffer-substring (point) (line-end-position)))
                       ;; Batch Emacs is never idle: the change goes to the server, and
                       ;; flymake asks again, as their idle timers would do in a session.
                       (eglot--signal-textDocument/didChange)
                       (helpc-test-wait (lambda () (or (not (helpc-test-warned-on-line-9)) (progn (flymake-start) nil))))
                       (helpc-test-check (not (helpc-test-warned-on-line-9)) "its warning goes" (helpc-test-diagnostics))
                       (save-buffer)
                       (let ((expected (with-temp-buffer
                                         (set-buffer-multibyte nil)
                                         (insert-file-contents-literally (getenv "HELPC_FIXTURE"))
                                         (goto-char (point-min))
                                         (search-forward "\\Section Typo")
                                         (replace-match "\\section Typo" t t)
                                         (buffer-string))))
                         (helpc-test-check (equal (helpc-test-file-bytes helpc-test-fixture) expected)
                                           "saved, the file is the fixture with the line mended, CR LF and CP437 bytes kept")))))
  (eglot-shutdown (eglot-current-server))
  (kill-buffer))

(defun helpc-test-lf-file ()
  ;; The same source with LF lines, as a Unix editor leaves it.
  (let ((file (expand-file-name "unix.txt" helpc-test-work)))
    (with-temp-file file
      (set-buffer-multibyte nil)
      (insert (helpc-test-file-bytes (getenv "HELPC_FIXTURE")))
      (goto-char (point-min))
      (while (search-forward "\r\n" nil t) (replace-match "\n" t t)))
    (find-file file)
    (helpc-test-check (eq major-mode 'helpc-mode) "the LF file opens in helpc-mode" major-mode)
    (helpc-test-check (eq buffer-file-coding-system 'cp437-dos) "it is held as CR LF" buffer-file-coding-system)
    (helpc-test-check (buffer-modified-p) "which is a change to it")
    (helpc-test-start-eglot)
    (helpc-test-await-diagnostics 3)
    (let ((got (helpc-test-diagnostics)))
      (helpc-test-check (helpc-test-diagnostics-match got)
                        "the server analyses it as the CR LF file it is saved as" got))
    (save-buffer)
    (helpc-test-check (equal (helpc-test-file-bytes file) (helpc-test-file-bytes (getenv "HELPC_FIXTURE")))
                      "saved, it is the CR LF fixture byte for byte")
    (eglot-shutdown (eglot-current-server))
    (kill-buffer)))

(defun helpc-test-new-file ()
  (let ((file (expand-file-name "new.txt" helpc-test-work)))
    (find-file file)
    (helpc-test-check (memq major-mode '(text-mode fundamental-mode)) "a new file opens as text" major-mode)
    (insert "\\area 1\n\\section Welcome\nText\n")
    (save-buffer)
    (helpc-test-check (eq major-mode 'helpc-mode) "once it is saved as a help source it is in helpc-mode"
                      major-mode)
    (helpc-test-check (equal (helpc-test-file-bytes file) "\\area 1\r\n\\section Welcome\r\nText\r\n")
                      "and it was saved with CR LF" (helpc-test-file-bytes file))
    (kill-buffer)
    (let ((status (call-process (getenv "HELPC") nil nil nil file)))
      (helpc-test-check (eq status 0) "helpc compiles it" status))))

(defun helpc-test-lsp-mode ()
  ;; lsp-mode, where Debian's elpa-lsp-mode is installed: the client that
  ;; helpc-mode registers starts helpc-lsp, and its diagnostics stand where
  ;; eglot's do.
  (if (not (require 'lsp-mode nil t))
      (princ "notice: lsp-mode not found (Debian package elpa-lsp-mode); its part of the Emacs test is skipped\n")
    (defvar lsp-clients)
    (setq lsp-auto-guess-root t lsp-enable-file-watchers nil lsp-enable-snippet nil
          lsp-modeline-workspace-status-enable nil lsp-modeline-code-actions-enable nil
          lsp-modeline-diagnostics-enable nil lsp-headerline-breadcrumb-enable nil
          lsp-session-file (expand-file-name "lsp-session" helpc-test-work))
    (find-file helpc-test-fixture)
    (helpc-test-check (gethash 'helpc-lsp lsp-clients) "lsp-mode knows the client helpc-lsp")
    (lsp)
    (let ((file (buffer-file-name)) got)
      (helpc-test-wait (lambda () (>= (length (gethash file (lsp-diagnostics t))) 2)))
      (dolist (d (gethash file (lsp-diagnostics t)))
        (let ((start (gethash "start" (gethash "range" d))))
          (push (format "%d:%d %s" (1+ (gethash "line" start)) (gethash "character" start) (gethash "message" d))
                got)))
      (setq got (sort got #'string<))
      ;; The fixture as the quick fix above left it: its two errors.
      (helpc-test-check (cl-every (lambda (expected)
                                    (cl-some (lambda (line) (string-prefix-p expected line)) got))
                                  '("7:4 Foreground palette number > 15" "11:28 'NOWHERE' undefined"))
                        "lsp-mode shows the diagnostics on their columns" got))
    (lsp-workspace-shutdown (car (lsp-workspaces)))
    (kill-buffer)))

(condition-case err
    (progn
      (helpc-test-cr-lf-file)
      (helpc-test-lf-file)
      (helpc-test-new-file)
      (helpc-test-lsp-mode))
  (error (helpc-test-check nil "the test runs" err)))
(princ (if (= helpc-test-failures 0) "emacs: all checks passed\n"
         (format "emacs: %d checks failed\n" helpc-test-failures)))
(kill-emacs (if (= helpc-test-failures 0) 0 1))
