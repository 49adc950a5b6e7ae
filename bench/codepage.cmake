# The baselines call ICU directly.
target_link_libraries(bench_${name} PRIVATE ICU::uc ICU::data)
