# The two set-up commands of a fresh machine.
JOBS ?= $(shell nproc)

.PHONY: demo test deps fuzz bench

deps:
	@bash tools/install-deps.sh

demo: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash tools/demo.sh build/release/bin

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz:
	QZ_WITH_CLANG=1 bash tools/install-deps.sh
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Benchmarks against their baselines in the same run; never part of the tests.
bench:
	QZ_WITH_BENCH=1 bash tools/install-deps.sh
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	for b in build/bench/bin/bench_*; do $$b; done
