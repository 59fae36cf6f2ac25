#!/bin/bash
# tls-modules.sh <folder>: every module of the folder (each .so, lib*.so included: a program that
# does not link the platform library loads it at run time too) keeps its thread variables in the
# threads' initial block and keeps them to a few words there.
#
# In the initial block, never in a block made at first use through __tls_get_addr: GCC 12's leak
# checker guesses the bounds of such a block from the bytes before it, and scans garbage (its
# tracer crashes at the process's exit) when the block starts 16 bytes into a page, which depends
# on what was allocated before, down to the length of the paths. Such a variable is declared
# [[gnu::tls_model("initial-exec")]].
#
# A few words: a module that keeps thread variables there gets its whole thread block there, and
# one loaded after the program's start gets it only from what the C library keeps for all such
# modules together (512 bytes by default); past it, dlopen fails with "cannot allocate memory in
# static TLS block". More than a word or two is kept in a block made on first use, of which the
# initial block holds the address.
borne=32
status=0
for f in "$1"/*.so; do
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
    # The size in memory of the module's thread block (its TLS segment, in hexadecimal).
    taille=$(readelf -lW "$f" | awk '$1 == "TLS" { print $6 }')
    if ((${taille:-0} > borne)); then
        echo "$f: $((taille)) bytes of thread variables in the initial block, more than $borne"
        status=1
    fi
done
exit "$status"
