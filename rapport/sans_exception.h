// The report's policy for Boost.Math: a value it cannot give comes back
// as NaN or infinity, never as an exception; the statistic is then left
// out like any undefined one.
#pragma once

#include <boost/math/policies/policy.hpp>

using sans_exception = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::errno_on_error>,
    boost::math::policies::pole_error<boost::math::policies::errno_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::errno_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::errno_on_error>>;
