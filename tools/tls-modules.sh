#!/bin/bash
# tls-modules.sh <folder>: the modules of the folder that are loaded at run time (every .so but the
# lib*.so that programs load at start) keep their own thread variables in the threads' initial
# block, never in a block made at first use through __tls_get_addr: GCC 12's leak checker guesses
# the bounds of such a block from the bytes before it, and scans garbage (its tracer crashes at the
# process's exit) when the block starts 16 bytes into a page, which depends on what was allocated
# before, down to the length of the paths. Such a variable is declared
# [[gnu::tls_model("initial-exec")]].
status=0
for f in "$1"/*.so; do
    case $(basename "$f") in lib*) continue ;; esac
    propres=$(readelf -sW "$f" | awk '$4 == "TLS" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }')
    # A relocation of symbol 0 is the module's own block; one of a name, that name's block.
    if ! readelf -rW "$f" | awk -v propres="$propres" '
        BEGIN { n = split(propres, t, "\n"); for (i = 1; i <= n; ++i) sien[t[i]] = 1 }
        $3 == "R_X86_64_DTPMOD64" {
            s = $5; sub(/@.*/, "", s)
            if (NF == 4 || s in sien) mauvais = 1
        }
        END { exit mauvais }'; then
        echo "$f: thread variables reached through __tls_get_addr"
        status=1
    fi
done
exit "$status"
