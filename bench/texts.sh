#!/usr/bin/env bash
# Texts, tones and the entrance effect: lookup against table load, cached
# tone against synthesis, and a phone-sized screen painted with no effect,
# with the entrance running and with the effect at rest.
set -euo pipefail
"${TOVI_BUILD_DIR:?}/bench/bench_texts" --benchmark_min_time=0.2
