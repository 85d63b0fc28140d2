cmake_minimum_required(VERSION 3.25)
# Run with cmake -P: a graph without a cycle, with a shared use (a -> b, a -> c, c -> b), passes.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/DorvFeatureGraph.cmake)
set_property(GLOBAL PROPERTY DORV_FEATURE_USES_a "b;c")
set_property(GLOBAL PROPERTY DORV_FEATURE_USES_c b)
dorv_check_feature_graph("a;b;c")
message("no cycle found")
