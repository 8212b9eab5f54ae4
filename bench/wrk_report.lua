-- wrk's summary as one line of key=value figures (latencies in microseconds).
done = function(summary, latency, requests)
    local e = summary.errors
    io.write(string.format('requests=%d rps=%.1f p50_us=%.1f p99_us=%.1f errors=%d\n',
        summary.requests, summary.requests / summary.duration * 1e6,
        latency:percentile(50), latency:percentile(99),
        e.connect + e.read + e.write + e.status + e.timeout))
end
