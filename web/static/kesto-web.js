// Draws each chart a page carries: its data is the JSON of a
// <script type="application/json" class="chart-data"> element, drawn with Chart.js on the
// <canvas> its data-canvas attribute names. The page reads the same without it.
"use strict";

const kestoColours = ["#1f5fa8", "#b03a2e", "#2e7d32", "#8e44ad", "#d68910", "#17806d"];

function kestoDate(ms) {
    return new Date(ms).toISOString().slice(0, 10);
}

// A tick's date, left blank where it repeats the tick before it: tests made within a day or two
// would otherwise put the same date under every tick.
function kestoDateTick(ms, index, ticks) {
    const date = kestoDate(ms);
    return index > 0 && kestoDate(ticks[index - 1].value) === date ? "" : date;
}

function kestoScales(data) {
    const scales = {
        x: {
            type: "linear",
            title: { display: true, text: data.x.title },
            ticks: data.x.dates ? { callback: kestoDateTick } : {},
        },
    };
    for (const axis of data.axes) {
        scales[axis.id] = {
            type: axis.log ? "logarithmic" : "linear",
            position: axis.side,
            title: { display: true, text: axis.title },
        };
    }
    return scales;
}

function kestoDraw(element) {
    const canvas = document.getElementById(element.dataset.canvas);
    if (!canvas || typeof Chart === "undefined") {
        return;
    }
    const data = JSON.parse(element.textContent);
    const datasets = data.series.map((series, n) => ({
        label: series.label,
        yAxisID: series.axis,
        data: series.points.map((point) => ({ x: point[0], y: point[1] })),
        borderColor: kestoColours[n % kestoColours.length],
        backgroundColor: kestoColours[n % kestoColours.length],
        pointRadius: data.x.dates ? 3 : 0,
        showLine: true,
    }));
    new Chart(canvas, {
        type: "scatter",
        data: { datasets: datasets },
        options: { animation: false, scales: kestoScales(data) },
    });
}

document.addEventListener("DOMContentLoaded", () => {
    for (const element of document.querySelectorAll("script.chart-data")) {
        kestoDraw(element);
    }
});
