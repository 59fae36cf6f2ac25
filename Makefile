# The two set-up commands of a fresh machine.
JOBS ?= $(shell nproc)
# A test that failed is run once more on its own, and the last line names those that passed
# only then (tools/run-tests.sh).

.PHONY: demo test test-release test-clang deps fuzz bench

deps:
	@bash tools/install-deps.sh

demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash tools/demo.sh build/release/bin

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	bash tools/run-tests.sh asan $(JOBS)

# The same suite in the optimised build of the demo, with the tests: what depends on the optimiser
# (a value read before it is written, code the optimiser may drop) shows only there.
test-release: deps
	cmake --preset release -DQZ_TESTS=ON
	cmake --build --preset release -j $(JOBS)
	bash tools/run-tests.sh release $(JOBS)

# The same suite built by clang, whose sanitizers check more than GCC's.
test-clang:
	QZ_WITH_CLANG=1 bash tools/install-deps.sh
	cmake --preset asan-clang
	cmake --build --preset asan-clang -j $(JOBS)
	bash tools/run-tests.sh asan-clang $(JOBS)

fuzz:
	QZ_WITH_CLANG=1 bash tools/install-deps.sh
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Benchmarks against their baselines, in an optimised build; never part of the tests.
bench: deps
	cmake --preset release -DQZ_BENCH=ON
	cmake --build --preset release -j $(JOBS) --target bench_codepage bench_chaines bench_buffers bench_conteneurs \
		bench_telechargement bench_table_ce bench_synchro bench_echange bench_replication \
		bench_automation bench_piece_jointe
	build/release/bin/bench_codepage
	build/release/bin/bench_chaines
	build/release/bin/bench_buffers
	build/release/bin/bench_conteneurs
	build/release/bin/bench_telechargement
	build/release/bin/bench_automation
	build/release/bin/bench_table_ce
	build/release/bin/bench_synchro
	build/release/bin/bench_echange
	build/release/bin/bench_replication
	build/release/bin/bench_piece_jointe
