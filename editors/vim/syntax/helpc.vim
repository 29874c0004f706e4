" Vim syntax file
" Language:     help sources of helpc (the help compiler)
" Maintainer:   the helpc authors
"
" A help source: directives (\area n, \section name, \end), comments (\*),
" and body lines with colour attributes \(fg,bg), code lists \{65*3,97-99}
" and links \<text> or \[text], whose target may follow \= in them.
" Section headings may carry an identifier \'n'.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case match

" A backslash and a letter at the start of a line (after blanks) that start
" no directive word: the compiler ignores the line.
syn match helpcUnknownDirective "^ *\\\a\+"

syn match helpcDirective "^ *\\area" nextgroup=helpcAreaNumber skipwhite
syn match helpcAreaNumber "\d\+" contained
syn match helpcDirective "^ *\\section" nextgroup=helpcSectionName skipwhite
syn match helpcSectionName ".*$" contained contains=helpcIdentifier,helpcNameEscape,helpcAttribute,helpcCodeList
syn match helpcIdentifier "\\'\d*'\=" contained
syn match helpcDirective "^ *\\end"

syn match helpcComment "^ *\\\*.*$" contains=@Spell

" Escapes of body lines and names.
syn match helpcAttribute "\\(\d*\%(,\d*\)\=)"
syn match helpcCodeList "\\{[0-9*,-]*}"
syn match helpcNameEscape "\\[\\<>\[\]]" contained

syn region helpcLink matchgroup=helpcLinkDelimiter start="\\<" skip="\\[\\>\]]" end=">" oneline
      \ contains=helpcLinkTarget,helpcNameEscape,helpcAttribute,helpcCodeList
syn region helpcLink matchgroup=helpcLinkDelimiter start="\\\[" skip="\\[\\>\]]" end="\]" oneline
      \ contains=helpcLinkTarget,helpcNameEscape,helpcAttribute,helpcCodeList
syn match helpcLinkTarget "\\=\%(\\.\|[^\\>\]]\)*" contained contains=helpcNameEscape

hi def link helpcComment          Comment
hi def link helpcDirective        Statement
hi def link helpcUnknownDirective Error
hi def link helpcAreaNumber       Number
hi def link helpcSectionName      Title
hi def link helpcIdentifier       Constant
hi def link helpcAttribute        Special
hi def link helpcCodeList         SpecialChar
hi def link helpcNameEscape       SpecialChar
hi def link helpcLink             Underlined
hi def link helpcLinkDelimiter    Delimiter
hi def link helpcLinkTarget       Identifier

let b:current_syntax = "helpc"

let &cpo = s:cpo_save
unlet s:cpo_save
